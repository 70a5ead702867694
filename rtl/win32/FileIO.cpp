// Win32 file backend (rtl/FileIO.h): the input, and the system's part of the
// output policy with the W calls (names go from Windows-1252 to UTF-16,
// so the machine's code page plays no part) and GetLastError codes for the
// messages. The output's final path is taken once, from the handle that
// checked it. Every call goes through SysCalls().
// Implements: ReadWholeFile, IdentityOf, LookAtOutput, TFileHandle, WriteAll, SyncFile, StartWriteBack,
// ReserveSpace, CutFile, OverwritesInPlace, FileLength, and
// TOutputPlace with its Impl.
#include "rtl/FileIO.h"

#include "rtl/Encoding.h"
#include "rtl/win32/SysCalls.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

TSysCalls& Sys() { return SysCalls(); }

HANDLE Native(const TFileHandle& h) { return reinterpret_cast<HANDLE>(h.Get()); }
TFileHandle Own(HANDLE h) { return TFileHandle(reinterpret_cast<TFileHandle::TNative>(h)); }

// The run-time library shows both of Windows' "disk full" codes as its own.
int CodeOf(DWORD error) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return WinError::DiskFull;
    return static_cast<int>(error);
}

[[noreturn]] void RaiseLastError() { throw EInOutError(CodeOf(::GetLastError())); }

// The folder part of a name, separator included ("" for a bare name, "C:"
// for a name relative to a drive's current folder).
std::wstring FolderOf(const std::wstring& name) {
    const std::size_t cut = name.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : name.substr(0, cut + 1);
}

// The file a handle finally designates, links and junctions followed, so
// that the file itself is replaced and not a link to it. Empty when unknown.
std::wstring FinalPathOf(HANDLE h) {
    std::vector<wchar_t> buf(MAX_PATH + 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n = Sys().GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return {};
        if (n < buf.size())
            return std::wstring(buf.data(), n);
        buf.resize(n + 1);
    }
    return {};
}

constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Antivirus and indexers open new files for a moment: a move refused with
// 5 or 32 is tried again for about a second before it counts.
constexpr int kMoveTries = 20;
constexpr DWORD kMovePauseMs = 50;

}  // namespace

void TFileHandle::CloseQuietly() noexcept {
    if (IsOpen())
        Sys().CloseHandle(reinterpret_cast<HANDLE>(std::exchange(native_, kClosed)));
}

void TFileHandle::Close() {
    if (!Sys().CloseHandle(reinterpret_cast<HANDLE>(std::exchange(native_, kClosed))))
        RaiseLastError();
}

// A write that takes fewer bytes than asked is the run-time library's "disk full".
void WriteAll(TFileHandle& file, const char* data, std::size_t size, std::uint64_t& total) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!Sys().WriteFile(Native(file), data, chunk, &written, nullptr))
            RaiseLastError();
        if (written == 0)
            throw EInOutError(WinError::DiskFull);
        total += written;
        data += written;
        size -= written;
    }
}

void SyncFile(TFileHandle& file) {
    if (!Sys().FlushFileBuffers(Native(file)))
        RaiseLastError();
}

// Windows has no way to start the writing to disk without waiting for it.
void StartWriteBack(TFileHandle&, std::uint64_t, std::uint64_t) noexcept {}

namespace {
void EndAt(TFileHandle& file, std::uint64_t length) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    if (!Sys().SetFilePointerEx(Native(file), at, nullptr, FILE_BEGIN) || !Sys().SetEndOfFile(Native(file)))
        RaiseLastError();
}
std::size_t SizeOf(const TFileHandle& h);
}  // namespace

// The end set first where the new content is longer: the disk's space is
// taken before any former byte is overwritten.
void ReserveSpace(TFileHandle& file, std::uint64_t from, std::uint64_t length) {
    if (from + length > SizeOf(file))
        EndAt(file, from + length);
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(from);
    if (!Sys().SetFilePointerEx(Native(file), start, nullptr, FILE_BEGIN))
        RaiseLastError();
}

void CutFile(TFileHandle& file, std::uint64_t length) { EndAt(file, length); }

// NTFS writes a file's blocks where they are.
bool OverwritesInPlace(const TFileHandle&) { return true; }

std::uint64_t FileLength(const TFileHandle& file) { return SizeOf(file); }

namespace {

// The size the open file has now; 0 when the system cannot tell (a pipe).
std::size_t SizeOf(const TFileHandle& h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!Sys().GetFileInformationByHandle(Native(h), &info))
        return 0;
    return static_cast<std::size_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

}  // namespace

TFileBytes ReadWholeFile(const AnsiString& fileName, TFileIdentity*) {
    // Others may read but not write while we read; a folder fails here too.
    TFileHandle input = Own(Sys().CreateFileW(Cp1252ToWide(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!input.IsOpen())
        throw EFOpenError(fileName);
    TReadBlock block(SizeOf(input));
    for (;;) {
        const DWORD room = static_cast<DWORD>(block.Room());  // may move the block: before Free()
        DWORD got = 0;
        if (!Sys().ReadFile(Native(input), block.Free(), room, &got, nullptr)) {
            // A pipe whose writer has gone is its end, as for a file.
            if (::GetLastError() == ERROR_BROKEN_PIPE)
                break;
            RaiseLastError();
        }
        if (got == 0)
            break;
        block.Filled(got);
    }
    return block.Take();
}

struct TOutputPlace::Impl {
    explicit Impl(std::wstring name) : target_(std::move(name)) {}
    ~Impl() { RemoveTemporary(); }

    // The former file must be writable: opened for writing without creating
    // or emptying it. Read-only or a folder gives 5, a file held by another
    // program 32, a missing folder 3; a missing file is a new one.
    TOutputKind Check(TFileHandle& existing) {
        existing = Own(Sys().CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!existing.IsOpen()) {
            if (::GetLastError() != ERROR_FILE_NOT_FOUND)
                RaiseLastError();
            return TOutputKind::NewFile;
        }
        const DWORD type = Sys().GetFileType(Native(existing));
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
            return TOutputKind::Device;  // NUL, a port
        BY_HANDLE_FILE_INFORMATION info{};
        // One the system tells too little about would not survive a replace.
        if (type != FILE_TYPE_DISK || !Sys().GetFileInformationByHandle(Native(existing), &info))
            return TOutputKind::RewrittenFile;
        if (info.dwFileAttributes & kKeptAttributes)
            attributes_ = info.dwFileAttributes & kKeptAttributes;
        const std::wstring final = FinalPathOf(Native(existing));
        if (!final.empty())
            target_ = final;
        replacing_ = true;
        return TOutputKind::ReplacedFile;
    }

    // Check has opened it for writing already: Windows's own rule, where
    // sharing is what the open asks for.
    void OpenForWriting(TFileHandle&) {}

    TCreated CreateTemporary(const std::string& suffix, const TFileHandle&, TFileHandle& file, int& code) {
        // In the same folder, so the move is a rename; a link standing at
        // that name is not followed.
        const std::wstring folder = FolderOf(target_);
        const std::wstring name = folder + TemporaryName(target_.substr(folder.size()), suffix);
        file = Own(Sys().CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                     attributes_ | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file.IsOpen()) {
            const DWORD error = ::GetLastError();
            code = CodeOf(error);
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                return TCreated::NameTaken;
            return error == ERROR_ACCESS_DENIED ? TCreated::Refused : TCreated::Failed;
        }
        temporary_ = name;
        return TCreated::Yes;
    }

    void Replace() {
        for (int attempt = 1;; ++attempt) {
            // ReplaceFileW gives the new file the former one's security
            // descriptor, attributes and streams, as cp -a would.
            if (replacing_ ? Sys().ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                           : Sys().MoveFileExW(temporary_.c_str(), target_.c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                break;
            const DWORD error = ::GetLastError();
            if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) && attempt < kMoveTries) {
                Sys().Sleep(kMovePauseMs);
                continue;
            }
            throw EInOutError(CodeOf(error));
        }
        temporary_.clear();
    }

    void RemoveTemporary() noexcept {
        if (!temporary_.empty()) {
            Sys().DeleteFileW(temporary_.c_str());
            temporary_.clear();
        }
    }

    // MOVEFILE_WRITE_THROUGH has made the move durable; NTFS journals a replace.
    void SyncFolder() noexcept {}

private:
    std::wstring target_;     // the final path once checked; the given name for a new file
    std::wstring temporary_;  // empty when none exists
    DWORD attributes_ = FILE_ATTRIBUTE_NORMAL;
    bool replacing_ = false;
};

TOutputPlace::TOutputPlace(const AnsiString& fileName) : impl_(std::make_unique<Impl>(Cp1252ToWide(fileName))) {}
TOutputPlace::~TOutputPlace() = default;

TOutputKind TOutputPlace::Check(TFileHandle& existing) { return impl_->Check(existing); }
void TOutputPlace::OpenForWriting(TFileHandle& existing) { impl_->OpenForWriting(existing); }
TCreated TOutputPlace::CreateTemporary(const std::string& suffix, const TFileHandle& existing, TFileHandle& file,
                                       int& code) {
    return impl_->CreateTemporary(suffix, existing, file, code);
}
void TOutputPlace::Replace() { impl_->Replace(); }
void TOutputPlace::RemoveTemporary() noexcept { impl_->RemoveTemporary(); }
void TOutputPlace::SyncFolder() noexcept { impl_->SyncFolder(); }
// No signals here to change their meaning.
void TOutputPlace::Committed() noexcept {}
void TOutputPlace::CutBackOnSignal(const TFileHandle&, std::uint64_t, std::uint64_t) noexcept {}
void TOutputPlace::WriteAppended(TFileHandle& file, const char* data, std::size_t size, std::uint64_t,
                                 std::uint64_t& written) {
    WriteAll(file, data, size, written);
}
void TOutputPlace::ForgetCutBack() noexcept {}

// Windows judges one file by its names (rtl/win32/FileIdentity.cpp): the
// input is held against writers while it is read, and closed before the
// output is looked at.
TFileIdentity IdentityOf(const TFileHandle&) { return {}; }
TFileIdentity LookAtOutput(const AnsiString&) { return {}; }
