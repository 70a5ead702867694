// POSIX file backend, the walk of a name (rtl/posix/FileIO.h's Walk): every
// part opened by handle from the folder before it and judged. The steps: a
// folder on the way, the last part, `.` and `..` (one rule), a link (one
// rule: counted, judged, then followed by its text, or by the system for a
// link of /proc).
#include "rtl/posix/FileIO.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef O_PATH
#error "the walk of a name opens its parts as paths only (O_PATH)"
#endif

namespace posixio {

namespace {

constexpr int kMaxLinks = 40;  // as the system's own bound on a path
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // search right only
constexpr int kPartFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;     // a link is opened itself
constexpr long kProcFileSystem = 0x9fa0;  // PROC_SUPER_MAGIC

// The descriptor that an open file's name stands for, -1 for any other name.
// Its number is spelt as /proc/self/fd has it: digits, no leading zero
// ("00" names nothing there, and is then walked as any name, to the system's
// own refusal).
int DescriptorNamed(const std::string& path) {
    if (path == "/dev/stdin")
        return STDIN_FILENO;
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (path.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string number = path.substr(prefix.size());
        if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos ||
            (number.size() > 1 && number[0] == '0'))
            return -1;
        return std::stoi(number);
    }
    return -1;
}

// The parts of `path` put before `parts`; a final slash adds ".", so that
// the name must be a folder, as the system has it.
void PutPartsFirst(std::deque<std::string>& parts, const std::string& path) {
    std::vector<std::string> cut;
    for (std::size_t at = 0; at < path.size();) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > at)
            cut.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    if (!cut.empty() && path.back() == '/')
        cut.push_back(".");
    parts.insert(parts.begin(), cut.begin(), cut.end());
}

// One walk under way: the folder reached, the parts left, the links met.
class TWalk {
public:
    explicit TWalk(TWalked& walked) : walked_(walked) {}

    int Run(const std::string& path) {
        if ((walked_.descriptor = DescriptorNamed(path)) >= 0)
            return 0;
        if (path.empty())
            return ENOENT;
        if (path.size() >= PATH_MAX)
            return ENAMETOOLONG;  // as the system refuses it, before any part
        PutPartsFirst(parts_, path);
        if (const int err = Enter(AT_FDCWD, path[0] == '/' ? "/" : "."))
            return err;
        while (!parts_.empty()) {
            const std::string part = std::move(parts_.front());
            parts_.pop_front();
            if (const TStep done = Part(part))
                return *done;
        }
        return EISDIR;  // "/", or a link to a folder at the end
    }

private:
    using TStep = std::optional<int>;  // empty: on to the next part; else the walk's end, 0 or an errno
    static constexpr std::nullopt_t kOn = std::nullopt;

    TStep Part(const std::string& part) {
        const bool last = parts_.empty();
        if (part == "." || part == "..")
            return Dots(part, last);
        return last ? Last(part) : Through(part);
    }

    // The `..` rule: `..` is never a link, but the parent of the folder
    // actually reached, as the system has it; `.` stays. Last, either names
    // a folder, which no file is.
    TStep Dots(const std::string& part, bool last) {
        if (last)
            return EISDIR;
        if (part == "..") {
            if (const int err = Enter(FdOf(folder_), ".."))
                return err;
        }
        return kOn;
    }

    // A folder on the way: entered; a link: followed.
    TStep Through(const std::string& part) {
        TFileHandle entry(OpenAtRetrying(FdOf(folder_), part.c_str(), kPartFlags));
        if (!entry.IsOpen())
            return errno == ENOENT ? ENOTDIR : errno;  // a missing folder on the way
        struct stat st;
        if (Sys().fstat(FdOf(entry), &st) != 0)
            return errno;
        if (S_ISLNK(st.st_mode)) {
            bool inProc = false;
            if (const int err = InProc(inProc))
                return err;
            return Link(part, entry, st, inProc);
        }
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
        folder_ = std::move(entry);
        folderStat_ = st;
        return kOn;
    }

    // The last part: where the walk ends (nothing there is a new file),
    // unless it is a link. In /proc, the system's own name: its object is
    // the system's to open.
    TStep Last(const std::string& part) {
        bool inProc = false;
        if (const int err = InProc(inProc))
            return err;
        if (inProc)
            return End(part, true);
        // Looked at, not opened: only a link is, to be read as judged.
        struct stat st;
        if (Sys().fstatat(FdOf(folder_), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? End(part, false) : TStep(errno);
        if (!S_ISLNK(st.st_mode))
            return End(part, false);
        TFileHandle entry(OpenAtRetrying(FdOf(folder_), part.c_str(), kPartFlags));
        if (!entry.IsOpen() && errno != ENOENT)
            return errno;
        if (entry.IsOpen() && Sys().fstat(FdOf(entry), &st) != 0)
            return errno;
        if (!entry.IsOpen() || !S_ISLNK(st.st_mode)) {
            parts_.push_front(part);  // changed since it was looked at: looked at again
            return kOn;
        }
        return Link(part, entry, st, false);
    }

    // The link rule, for every link met: counted (40 at most), judged
    // (Planted), then followed. A link of /proc (a process's root or
    // folder, an open file) stands for an object, which only the system can
    // reach: it follows it, its text is never read. Any other is followed
    // by its text, read from the link opened and judged, not by its name again.
    TStep Link(const std::string& part, const TFileHandle& entry, const struct stat& st, bool inProc) {
        if (++links_ > kMaxLinks)
            return ELOOP;
        if (Planted(folderStat_, st))
            return EACCES;
        if (inProc) {
            if (const int err = Enter(FdOf(folder_), part.c_str()))
                return err;
            return kOn;
        }
        char target[4096];
        const ssize_t n = Sys().readlinkat(FdOf(entry), "", target, sizeof target);
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOENT;
        if (static_cast<std::size_t>(n) == sizeof target)
            return ENAMETOOLONG;
        const std::string text(target, static_cast<std::size_t>(n));
        if (text[0] == '/') {
            // To an open file's name: the descriptor, as that name itself.
            std::string whole = text;
            for (const std::string& p : parts_)
                whole += "/" + p;
            if ((walked_.descriptor = DescriptorNamed(whole)) >= 0)
                return 0;
            if (const int err = Enter(AT_FDCWD, "/"))
                return err;
        }
        PutPartsFirst(parts_, text);
        return kOn;
    }

    // The folder `name` of `base` (links followed by the system) becomes the
    // one reached: 0, or the errno of a failed look.
    int Enter(int base, const char* name) {
        TFileHandle opened(OpenAtRetrying(base, name, kFolderFlags));
        if (!opened.IsOpen())
            return errno == ENOENT ? ENOTDIR : errno;  // a missing folder on the way
        struct stat st;
        if (Sys().fstat(FdOf(opened), &st) != 0)
            return errno;
        folder_ = std::move(opened);
        folderStat_ = st;
        return 0;
    }

    int InProc(bool& inProc) const {
        long kind = 0;
        if (Sys().fstatfs(FdOf(folder_), &kind) != 0)
            return errno;
        inProc = kind == kProcFileSystem;
        return 0;
    }

    int End(const std::string& leaf, bool inProc) {
        walked_.folder = std::move(folder_);
        walked_.leaf = leaf;
        walked_.inProc = inProc;
        return 0;
    }

    TWalked& walked_;
    std::deque<std::string> parts_;
    TFileHandle folder_;
    struct stat folderStat_ {};
    int links_ = 0;
};

}  // namespace

int Walk(const std::string& path, TWalked& walked) { return TWalk(walked).Run(path); }

}  // namespace posixio
