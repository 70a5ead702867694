// Each system's part of file I/O, implemented in its folder alike
// (rtl/posix/FileIO*.cpp, rtl/win32/FileIO.cpp, and rtl/memory/FileIO.cpp for
// the web page, whose files are names in memory): the whole-file input, and what the output policy
// (OutputFile.cpp) needs of a system: an owning file handle, a few
// operations on it, and the output's place resolved once.
#pragma once

#include "rtl/AnsiString.h"
#include "rtl/FileIdentity.h"
#include "rtl/ReadBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// Reads the whole file, from its start to its end, into one block sized from
// the open file (grown if the file turns out longer). Other programs may read
// the file meanwhile but not write it: one that holds it open for writing
// makes the open fail, one that changes it meanwhile makes the read fail (see
// docs/architecture.md on what POSIX allows). Raises EFOpenError when it cannot be
// opened (a folder cannot be either), EInOutError when a read fails afterwards.
// `opened`, when given, is set to the file once it is open and before it is
// read (on POSIX; left unknown elsewhere): the caller knows which file it
// was even when a writer then makes the open fail.
TFileBytes ReadWholeFile(const AnsiString& fileName, TFileIdentity* opened = nullptr);

// An open file or folder: a descriptor, or a HANDLE's value. The destructor
// closes it and never throws; Close() reports a failed close.
class TFileHandle {
public:
    using TNative = std::intptr_t;
    static constexpr TNative kClosed = -1;  // INVALID_HANDLE_VALUE too

    TFileHandle() = default;
    explicit TFileHandle(TNative native) : native_(native) {}
    TFileHandle(TFileHandle&& other) noexcept : native_(std::exchange(other.native_, kClosed)) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept {
        if (this != &other) {
            CloseQuietly();
            native_ = std::exchange(other.native_, kClosed);
        }
        return *this;
    }
    ~TFileHandle() { CloseQuietly(); }

    TNative Get() const { return native_; }
    bool IsOpen() const { return native_ != kClosed; }
    // Raises EInOutError when the system reports a failure; the handle is
    // released either way.
    void Close();
    void CloseQuietly() noexcept;

private:
    TNative native_ = kClosed;
};

// Each raises EInOutError with the system's code.
// `written` counts every byte that went out, a failure's first ones too.
void WriteAll(TFileHandle& file, const char* data, std::size_t size, std::uint64_t& written);
void SyncFile(TFileHandle& file);
// Space for `length` bytes at `from`, before they overwrite or follow the
// former ones: a full disk or the file-size limit then fails with the former
// content whole. Where the file system cannot reserve, its free space must
// hold them (another program may still take it first).
void ReserveSpace(TFileHandle& file, std::uint64_t from, std::uint64_t length);
// Ends the file at `length`.
void CutFile(TFileHandle& file, std::uint64_t length);
// Whether bytes written over the file's own take no more room than they
// had, so that ReserveSpace's room holds an overwrite: false on a file
// system that copies on write (btrfs), where nothing reserves it.
bool OverwritesInPlace(const TFileHandle& file);
// The open file's length now; 0 when the system cannot tell (a pipe).
std::uint64_t FileLength(const TFileHandle& file);
// Asks the system to start writing the given bytes to the disk without
// waiting for it, so that SyncFile finds less left to do. Only a hint: a
// refusal changes nothing.
void StartWriteBack(TFileHandle& file, std::uint64_t from, std::uint64_t length) noexcept;

// The file a handle holds; raises EInOutError when the system cannot tell.
// Unknown without a call where names are compared instead (Windows, memory).
TFileIdentity IdentityOf(const TFileHandle& file);

// How the output is written, from what stands at its place when the run
// starts: the one vocabulary of the backends and the output policy.
enum class TOutputKind {
    NewFile,        // nothing there (a dangling link's target included): a temporary put in its place
    ReplacedFile,   // a file replaced whole by a temporary the same way
    RewrittenFile,  // a file written where it is (an open file's, one in a folder that takes no new
                    // file, one the system tells too little about): from its start, then cut
    AppendedFile,   // an open file's, opened to append (`>> log`): written after its end
    Device,         // a device or a pipe: written, nothing to cut or sync
};

// Whether a temporary takes the output's place at the end.
constexpr bool IsReplaced(TOutputKind kind) {
    return kind == TOutputKind::NewFile || kind == TOutputKind::ReplacedFile;
}

enum class TCreated { Yes, NameTaken, Refused, Failed };

// The output's folder and final name, decided once with links followed; no
// later step follows a link or looks the folder up again. Each system's part
// (Impl) is the one its file defines: the choice is made at link time.
class TOutputPlace {
public:
    // Raises EInOutError when the place cannot be resolved.
    explicit TOutputPlace(const AnsiString& fileName);
    // Removes the temporary this place created, if it still exists.
    ~TOutputPlace();
    TOutputPlace(const TOutputPlace&) = delete;
    TOutputPlace& operator=(const TOutputPlace&) = delete;

    // Looks at what stands there without writing it nor opening it for
    // writing where the system allows (another run's hold on the file stays
    // whole); `existing` stays open unless NewFile is found, for
    // OpenForWriting and the former file's access. Raises EInOutError with
    // "access denied" for a name planted by another user (see the README),
    // or for a file that may not be written.
    TOutputKind Check(TFileHandle& existing);
    // Makes `existing` the output open for writing where it is: called only
    // when writing in place begins (RewrittenFile, AppendedFile, Device).
    // Raises EInOutError when it cannot, or when another file stands there now.
    void OpenForWriting(TFileHandle& existing);
    // Creates ".NAME.rivo2quildo-SUFFIX.tmp" beside the output only if no
    // such name exists, with the former file's (`existing`, when
    // ReplacedFile was found) mode and access; `code` is set on failure.
    TCreated CreateTemporary(const std::string& suffix, const TFileHandle& existing, TFileHandle& file, int& code);
    // Puts the temporary in place of the output in one step.
    void Replace();
    // Removes the temporary this place created, if it still exists; nothing else.
    void RemoveTemporary() noexcept;
    // Makes the replacement durable, as far as the system lets it.
    void SyncFolder() noexcept;
    // The output written in place holds its new content: as after Replace,
    // a signal from now on ends the program as a finished run.
    void Committed() noexcept;
    // Until ForgetCutBack, a signal that ends the run first ends `file` at
    // `length`, if it ends at `end` (nothing but this run's bytes after
    // `length`): an append being written goes, the file keeps its bytes and
    // any other program's. Called again as `end` moves.
    void CutBackOnSignal(const TFileHandle& file, std::uint64_t length, std::uint64_t end) noexcept;
    // WriteAll for an append begun at `from`, with the signals that cut it
    // back held meanwhile: they find the file's length only with the count
    // of what went out (CutBackOnSignal's `end`, moved after each write).
    void WriteAppended(TFileHandle& file, const char* data, std::size_t size, std::uint64_t from,
                       std::uint64_t& written);
    void ForgetCutBack() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What an output of that name would write or replace now, found as
// TOutputPlace finds it, without opening it for writing; unknown when
// nothing stands there or the name cannot be followed (POSIX; unknown
// elsewhere, see SameFile).
TFileIdentity LookAtOutput(const AnsiString& fileName);

// ".NAME.rivo2quildo-SUFFIX.tmp", NAME cut to leave room within a file name.
template <class TString>
TString TemporaryName(const TString& leaf, const std::string& suffix) {
    TString name(1, '.');
    name += leaf.substr(0, 200);
    for (char c : ".rivo2quildo-" + suffix + ".tmp")
        name += static_cast<typename TString::value_type>(c);
    return name;
}
