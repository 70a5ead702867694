// Win32 file backend behind rtl/FileIO.h. Implements ReadWholeFile and
// TOutputFile with the W calls (names go from Windows-1252 to UTF-16, so the
// machine's code page plays no part) and GetLastError codes for the messages.
// Every call goes through SysCallsWin32().
#include "rtl/FileIO.h"

#include "rtl/Encoding.h"
#include "rtl/SysCallsWin32.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

TSysCallsWin32 MakeDefaultTable() {
    TSysCallsWin32 t{};
    t.CreateFileW = ::CreateFileW;
    t.ReadFile = ::ReadFile;
    t.WriteFile = ::WriteFile;
    t.FlushFileBuffers = ::FlushFileBuffers;
    t.CloseHandle = ::CloseHandle;
    t.MoveFileExW = ::MoveFileExW;
    t.DeleteFileW = ::DeleteFileW;
    t.GetFileType = ::GetFileType;
    t.GetFileInformationByHandle = ::GetFileInformationByHandle;
    t.GetFinalPathNameByHandleW = ::GetFinalPathNameByHandleW;
    t.SetFilePointerEx = ::SetFilePointerEx;
    t.SetEndOfFile = ::SetEndOfFile;
    t.Sleep = ::Sleep;
    return t;
}

const TSysCallsWin32 kDefault = MakeDefaultTable();
TSysCallsWin32 gTable = kDefault;

TSysCallsWin32& Sys() { return gTable; }

std::wstring Wide(const AnsiString& name) {
    const std::u16string u = Cp1252ToUtf16(name);
    return std::wstring(u.begin(), u.end());
}

// The run-time library shows both of Windows' "disk full" codes as its own.
int CodeOf(DWORD error) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return WinError::DiskFull;
    return static_cast<int>(error);
}

[[noreturn]] void RaiseLastError() { throw EInOutError(CodeOf(::GetLastError())); }

void CloseQuietly(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE) {
        Sys().CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
}

// Writes everything or raises; a write that takes fewer bytes than asked is
// the run-time library's "disk full".
void WriteAll(HANDLE h, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!Sys().WriteFile(h, data, chunk, &written, nullptr))
            RaiseLastError();
        if (written == 0)
            throw EInOutError(WinError::DiskFull);
        data += written;
        size -= written;
    }
}

// The folder part of a name, separator included ("" for a bare name, "C:"
// for a name relative to a drive's current folder).
std::wstring FolderOf(const std::wstring& name) {
    const std::size_t cut = name.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : name.substr(0, cut + 1);
}

// The file a name finally designates, links and junctions followed, so that
// the file itself is replaced and not a link to it. Empty when unknown.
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

// ".NAME.rivo2quildo-XXXXXX.tmp", as the POSIX backend names it.
std::wstring TemporaryName(const std::wstring& folder, const std::wstring& base) {
    static unsigned counter = 0;
    static const wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::mt19937 gen(std::random_device{}() ^ (::GetCurrentProcessId() << 8) ^ ::GetTickCount() ^ counter++);
    std::wstring suffix(6, L'0');
    for (wchar_t& c : suffix)
        c = kDigits[gen() % 36];
    return folder + L"." + base.substr(0, 200) + L".rivo2quildo-" + suffix + L".tmp";
}

constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

TSysCallsWin32& SysCallsWin32() { return gTable; }
const TSysCallsWin32& DefaultSysCallsWin32() { return kDefault; }

namespace {

// Opens the input for reading. Others may read but not write while we read;
// a folder fails here too.
HANDLE OpenInput(const AnsiString& fileName) {
    HANDLE h = Sys().CreateFileW(Wide(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw EFOpenError(fileName);
    return h;
}

// The size the open file has now; 0 when the system cannot tell (a pipe).
std::size_t SizeOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!Sys().GetFileInformationByHandle(h, &info))
        return 0;
    return static_cast<std::size_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

// Reads to the end, one read call per large block.
TFileBytes ReadToEnd(HANDLE h, std::size_t expected) {
    TReadBlock block(expected);
    for (;;) {
        const DWORD room = static_cast<DWORD>(block.Room());
        DWORD got = 0;
        if (!Sys().ReadFile(h, block.Free(), room, &got, nullptr)) {
            // A pipe whose writer has gone is its end, as for a file.
            if (::GetLastError() == ERROR_BROKEN_PIPE)
                return block.Take();
            RaiseLastError();
        }
        if (got == 0)
            return block.Take();
        block.Filled(got);
    }
}

}  // namespace

TFileBytes ReadWholeFile(const AnsiString& fileName) {
    HANDLE h = OpenInput(fileName);
    try {
        TFileBytes bytes = ReadToEnd(h, SizeOf(h));
        CloseQuietly(h);
        return bytes;
    } catch (...) {
        CloseQuietly(h);
        throw;
    }
}

struct TOutputFile::Impl {
    std::wstring target;       // the file to replace (links followed)
    std::wstring temp;         // the new content, beside it; empty in direct mode
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool direct = false;       // no replace possible: keep it all in memory
    bool disk = true;          // a file (not a device): emptied and flushed in direct mode
    std::vector<char> buffer;  // the write buffer, or the whole output in direct mode
    bool committed = false;

    void Flush() {
        if (!buffer.empty()) {
            WriteAll(handle, buffer.data(), buffer.size());
            buffer.clear();
        }
    }
    void Discard() noexcept {
        CloseQuietly(handle);
        if (!temp.empty()) {
            Sys().DeleteFileW(temp.c_str());
            temp.clear();
        }
    }
};

TOutputFile::TOutputFile(const AnsiString& fileName) : impl_(std::make_unique<Impl>()) {
    Impl& f = *impl_;
    f.target = Wide(fileName);
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    bool existed = false;

    // The former file must be writable: open it for writing without creating
    // or emptying it. Read-only or a folder gives 5, a file held by another
    // program 32, a missing folder 3; a missing file is no error.
    HANDLE probe = Sys().CreateFileW(f.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            RaiseLastError();
    } else {
        existed = true;
        const DWORD type = Sys().GetFileType(probe);
        f.disk = type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE;
        BY_HANDLE_FILE_INFORMATION info{};
        const bool haveInfo = type == FILE_TYPE_DISK && Sys().GetFileInformationByHandle(probe, &info);
        // A device (NUL, a port), a file with several names, or one the
        // system tells too little about would not survive a replace: it is
        // written in place, after every record.
        f.direct = !haveInfo || info.nNumberOfLinks > 1;
        if (haveInfo)
            attributes = (info.dwFileAttributes & kKeptAttributes) ? (info.dwFileAttributes & kKeptAttributes)
                                                                   : FILE_ATTRIBUTE_NORMAL;
        if (!f.direct) {
            const std::wstring final = FinalPathOf(probe);
            if (!final.empty())
                f.target = final;
        }
        CloseQuietly(probe);
    }
    if (f.direct)
        return;

    // A new, uniquely named file in the same folder, so the move is a rename.
    const std::wstring folder = FolderOf(f.target);
    for (int attempt = 0;; ++attempt) {
        const std::wstring name = TemporaryName(folder, f.target.substr(folder.size()));
        f.handle = Sys().CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, attributes,
                                     nullptr);
        if (f.handle != INVALID_HANDLE_VALUE) {
            f.temp = name;
            break;
        }
        const DWORD error = ::GetLastError();
        if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100)
            continue;
        // The folder takes no new file but the former file may be written:
        // write that file in place once everything has converted.
        if (error == ERROR_ACCESS_DENIED && existed) {
            f.direct = true;
            return;
        }
        throw EInOutError(CodeOf(error));
    }
    f.buffer.reserve(BufferSize);
}

TOutputFile::~TOutputFile() {
    if (!impl_->committed)
        impl_->Discard();
}

void TOutputFile::Write(const char* data, std::size_t size) {
    Impl& f = *impl_;
    if (f.direct) {
        f.buffer.insert(f.buffer.end(), data, data + size);
        return;
    }
    if (f.buffer.size() + size > BufferSize) {
        f.Flush();
        if (size >= BufferSize) {
            WriteAll(f.handle, data, size);
            return;
        }
    }
    f.buffer.insert(f.buffer.end(), data, data + size);
}

char* TOutputFile::Reserve(std::size_t n) {
    Impl& f = *impl_;
    if (!f.direct && f.buffer.size() + n > BufferSize)
        f.Flush();
    const std::size_t at = f.buffer.size();
    f.buffer.resize(at + n);
    return f.buffer.data() + at;
}

void TOutputFile::Commit() {
    Impl& f = *impl_;
    if (f.direct) {
        // Only now, with every record converted, is the former content lost.
        f.handle = Sys().CreateFileW(f.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f.handle == INVALID_HANDLE_VALUE)
            RaiseLastError();
        if (f.disk) {
            LARGE_INTEGER start{};
            if (!Sys().SetFilePointerEx(f.handle, start, nullptr, FILE_BEGIN) || !Sys().SetEndOfFile(f.handle))
                RaiseLastError();
        }
        f.Flush();
        if (f.disk && !Sys().FlushFileBuffers(f.handle))
            RaiseLastError();
        HANDLE h = f.handle;
        f.handle = INVALID_HANDLE_VALUE;
        if (!Sys().CloseHandle(h))
            RaiseLastError();
        f.committed = true;
        return;
    }

    f.Flush();
    if (!Sys().FlushFileBuffers(f.handle))
        RaiseLastError();
    HANDLE h = f.handle;
    f.handle = INVALID_HANDLE_VALUE;
    if (!Sys().CloseHandle(h))
        RaiseLastError();

    // Antivirus and indexers open new files for a moment: a move refused
    // with 5 or 32 is tried again for about a second before it counts.
    constexpr int kTries = 20;
    constexpr DWORD kPauseMs = 50;
    for (int attempt = 1;; ++attempt) {
        if (Sys().MoveFileExW(f.temp.c_str(), f.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
        const DWORD error = ::GetLastError();
        if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) && attempt < kTries) {
            Sys().Sleep(kPauseMs);
            continue;
        }
        throw EInOutError(CodeOf(error));
    }
    f.temp.clear();
    f.committed = true;
}
