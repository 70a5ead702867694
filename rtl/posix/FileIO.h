// The POSIX file backend's own header, shared by its parts and seen by no
// other file: the error mapping, the shared-folder rule, the walk of a name,
// and the kinds of output place. FileIO.cpp holds what they share and
// chooses the place; FileIO_input.cpp the input, FileIO_walk.cpp the walk,
// FileIO_folder.cpp the folder place, FileIO_openfile.cpp the open-file places.
#pragma once

#ifndef _WIN32

#include "rtl/FileIO.h"
#include "rtl/Signals.h"
#include "rtl/posix/SysCalls.h"
#include "rtl/SysUtils.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

namespace posixio {

inline TSysCalls& Sys() { return SysCalls(); }

enum class TDirection { Reading, Writing };

// The Windows code that chooses the user's message for an errno value; 0
// when none stands for it (Fail then keeps the errno and its words).
int WinCode(int err, TDirection direction);
[[noreturn]] void Fail(int err, TDirection direction);

int OpenAtRetrying(int dir, const char* path, int flags, mode_t mode = 0);

inline int FdOf(const TFileHandle& h) { return static_cast<int>(h.Get()); }

// The kernel's rule for sticky, world-writable folders (fs.protected_symlinks,
// protected_fifos, protected_regular), applied whatever the system's setting
// and to root too: a name there owned by neither the caller nor the folder's
// owner is not obeyed.
bool Planted(const struct stat& folder, const struct stat& entry);

void StatFolder(int folder, struct stat& st);

// Where a name leads. From the starting folder (the current one, or /),
// every part is opened relative to the one before it without following a
// link (O_PATH | O_NOFOLLOW); each link met is judged by Planted, then its
// text followed by hand, except a link of /proc (/proc/PID/root, cwd,
// fd/N...), which the system follows to the object it stands for; 40 links
// at most in all. `..` is the parent of the folder actually reached, as the
// system has it. The names of open files (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N..., N spelt as /proc has it) lead to the descriptor itself.
struct TWalked {
    TFileHandle folder;   // the folder of the last part, opened as a path only
    std::string leaf;     // the last part: missing, or no link
    int descriptor = -1;  // >= 0: the name stands for this descriptor of the program
    bool inProc = false;  // the folder is in /proc: the leaf is the system's own name there
};
// 0, or the errno that stopped the walk: EACCES for a planted link, ELOOP
// past 40 links, ENOTDIR for a missing folder on the way, EISDIR when the
// name is a folder.
int Walk(const std::string& path, TWalked& walked);

// What every place does with the signals (SIGXFSZ and SIGPIPE ignored, a
// finished run's exit, an append cut back); as a base, in force from before
// the place's own members to after them.
class TSignalledPlace {
public:
    void Committed() noexcept { signals_.Committed(); }
    void CutBackOnSignal(int fd, off_t length, off_t end) noexcept { signals_.CutBackOnSignal(fd, length, end); }
    void ForgetCutBack() noexcept { signals_.ForgetCutBack(); }

protected:
    TOutputSignals signals_;
};

// A place written where it is: nothing made beside it, nothing replaced.
class TInPlace : public TSignalledPlace {
public:
    TCreated CreateTemporary(const std::string&, const TFileHandle&, TFileHandle&, int& code) {
        code = WinError::AccessDenied;
        return TCreated::Failed;
    }
    void Replace() {}
    void RemoveTemporary() noexcept {}
    void SyncFolder() noexcept {}
};

// A folder's name: the output replaced beside it, every step relative to
// the folder the walk ended on (openat, renameat, unlinkat), no link followed.
class TFolderPlace : public TSignalledPlace {
public:
    TFolderPlace(TFileHandle folder, std::string leaf) : folder_(std::move(folder)), leaf_(std::move(leaf)) {}
    ~TFolderPlace() { RemoveTemporary(); }

    TOutputKind Check(TFileHandle& existing);
    void OpenForWriting(TFileHandle& existing);
    TCreated CreateTemporary(const std::string& suffix, const TFileHandle& existing, TFileHandle& file, int& code);
    void Replace();
    void RemoveTemporary() noexcept;
    void SyncFolder() noexcept;

private:
    int Folder() const { return FdOf(folder_); }
    TOutputKind NewFile();
    int GiveFormerAccess(int former, int file);

    TFileHandle folder_;
    std::string leaf_;
    std::string temporary_;  // empty when none exists
    struct stat found_ {};   // what Check found there
    bool replacing_ = false;
    mode_t mode_ = 0600;  // the former file's
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// `-` and the names of open files (/dev/stdout, /dev/fd/N, /proc/self/fd/N):
// the program's own descriptor, whoever opened it and whatever it is,
// written in place as it was opened (to append or not); never reopened.
class TDescriptorPlace : public TInPlace {
public:
    explicit TDescriptorPlace(int descriptor) : descriptor_(descriptor) {}

    TOutputKind Check(TFileHandle& existing);
    void OpenForWriting(TFileHandle& existing);

private:
    int descriptor_;
    TOutputKind kind_ = TOutputKind::Device;
};

// Any other name in /proc (another process's /proc/PID/fd/N...) stands for a
// file some program holds open, not for a path: the system opens it, and it
// is written in place, a pipe or a deleted file as well as any other.
class TOpenFilePlace : public TInPlace {
public:
    TOpenFilePlace(TFileHandle folder, std::string leaf) : folder_(std::move(folder)), leaf_(std::move(leaf)) {}

    TOutputKind Check(TFileHandle& existing);
    void OpenForWriting(TFileHandle&) {}  // open for writing since Check: the system's own name

private:
    bool HolderAppends();

    TFileHandle folder_;
    std::string leaf_;
};

}  // namespace posixio

#endif
