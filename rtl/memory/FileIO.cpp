// Memory file backend (rtl/FileIO.h), for the web page, which has no file
// system: files are rtl/memory/MemoryFiles' names and contents, and nothing reaches
// a system. A handle is a number that stands for the name written through it.
// Reading an input takes its block (the page puts each input in for one run):
// a large file is never held twice. The output policy runs unchanged: a
// temporary name, then one rename at the commit.
// Implements: ReadWholeFile, IdentityOf, LookAtOutput, TFileHandle, WriteAll, SyncFile, StartWriteBack,
// ReserveSpace, CutFile, OverwritesInPlace, FileLength, and
// TOutputPlace (NewFile or ReplacedFile only), whose Impl is the output's name and its temporary's.
#include "rtl/FileIO.h"

#include "rtl/memory/MemoryFiles.h"
#include "rtl/SysUtils.h"

#include <map>

namespace {

// What the backend holds beyond the files: the open handles.
struct TMemoryData {
    std::map<TFileHandle::TNative, AnsiString> open;  // handle -> the name it writes
    TFileHandle::TNative next = 0;
};

TMemoryData& Data() {
    static TMemoryData data;
    return data;
}

TFileHandle OpenName(const AnsiString& name) {
    TMemoryData& d = Data();
    d.open.emplace(d.next, name);
    return TFileHandle(d.next++);
}

// The file a handle writes; one removed meanwhile is a failed write, as a
// system reports a write to a file gone from under it.
TMemoryFile& FileOf(const TFileHandle& file) {
    const auto handle = Data().open.find(file.Get());
    if (handle != Data().open.end()) {
        const auto named = MemoryFiles().find(handle->second);
        if (named != MemoryFiles().end())
            return named->second;
    }
    throw EInOutError(WinError::WriteFault);
}

}  // namespace

TFileBytes ReadWholeFile(const AnsiString& fileName, TFileIdentity*) {
    const auto named = MemoryFiles().find(fileName);
    if (named == MemoryFiles().end())
        throw EFOpenError(fileName);
    TFileBytes bytes = named->second.TakeWhole();
    MemoryFiles().erase(named);
    return bytes;
}

void TFileHandle::CloseQuietly() noexcept {
    if (IsOpen())
        Data().open.erase(std::exchange(native_, kClosed));
}

// Nothing can fail to close in memory.
void TFileHandle::Close() { CloseQuietly(); }

// A lack of memory is std::bad_alloc, which the front ends show as such.
void WriteAll(TFileHandle& file, const char* data, std::size_t size, std::uint64_t& written) {
    FileOf(file).Append(data, size);
    written += size;
}

// Memory is as durable as it gets: there is no disk behind it.
void SyncFile(TFileHandle&) {}
void StartWriteBack(TFileHandle&, std::uint64_t, std::uint64_t) noexcept {}
// No disk to fill: memory that lacks is std::bad_alloc at the write.
void ReserveSpace(TFileHandle&, std::uint64_t, std::uint64_t) {}

void CutFile(TFileHandle& file, std::uint64_t length) { FileOf(file).Cut(length); }

bool OverwritesInPlace(const TFileHandle&) { return true; }

std::uint64_t FileLength(const TFileHandle& file) { return FileOf(file).Size(); }

struct TOutputPlace::Impl {
    AnsiString name;
    AnsiString temporary;  // empty when none exists
};

TOutputPlace::TOutputPlace(const AnsiString& fileName) : impl_(std::make_unique<Impl>(Impl{fileName, {}})) {}

TOutputPlace::~TOutputPlace() { RemoveTemporary(); }

// Every file can be replaced whole: memory has no devices, open-file names
// nor folders that refuse a new name.
TOutputKind TOutputPlace::Check(TFileHandle& existing) {
    if (!MemoryFiles().count(impl_->name))
        return TOutputKind::NewFile;
    existing = OpenName(impl_->name);
    return TOutputKind::ReplacedFile;
}

// Never called: Check finds nothing to write in place. The handle already
// writes the name, should it be.
void TOutputPlace::OpenForWriting(TFileHandle&) {}

TCreated TOutputPlace::CreateTemporary(const std::string& suffix, const TFileHandle&, TFileHandle& file,
                                       int& code) {
    const AnsiString name = TemporaryName(impl_->name, suffix);
    if (!MemoryFiles().emplace(name, TMemoryFile()).second) {
        code = WinError::WriteFault;
        return TCreated::NameTaken;
    }
    impl_->temporary = name;
    file = OpenName(name);
    return TCreated::Yes;
}

void TOutputPlace::Replace() {
    TMemoryFiles& files = MemoryFiles();
    const auto temporary = files.find(impl_->temporary);
    if (temporary == files.end())
        throw EInOutError(WinError::FileNotFound);
    TMemoryFile content = std::move(temporary->second);
    files.erase(temporary);
    impl_->temporary.clear();
    files[impl_->name] = std::move(content);
}

void TOutputPlace::RemoveTemporary() noexcept {
    if (impl_->temporary.empty())
        return;
    MemoryFiles().erase(impl_->temporary);
    impl_->temporary.clear();
}

void TOutputPlace::SyncFolder() noexcept {}

// A page has no signals, and nothing is ever written in place or appended.
void TOutputPlace::Committed() noexcept {}
void TOutputPlace::CutBackOnSignal(const TFileHandle&, std::uint64_t, std::uint64_t) noexcept {}
void TOutputPlace::WriteAppended(TFileHandle& file, const char* data, std::size_t size, std::uint64_t,
                                 std::uint64_t& written) {
    WriteAll(file, data, size, written);
}
void TOutputPlace::ForgetCutBack() noexcept {}

// No two names for one file here (rtl/memory/FileIdentity.cpp).
TFileIdentity IdentityOf(const TFileHandle&) { return {}; }
TFileIdentity LookAtOutput(const AnsiString&) { return {}; }
