// The output of a run, written once for every system; each system's part is
// behind rtl/FileIO.h.
#pragma once

#include "rtl/AnsiString.h"
#include "rtl/FileIdentity.h"

#include <cstddef>
#include <memory>

// The constructor checks that the file may be written (without touching it)
// and prepares a temporary file beside it; Reserve gives room in a small
// buffer; Commit makes the new content durable and puts it in place of the
// former file in one step. Destroyed without Commit, it leaves the former
// file exactly as it was and no temporary file behind; on POSIX, SIGINT,
// SIGTERM and SIGHUP remove the temporary too, and SIGXFSZ and SIGPIPE are
// ignored so that a file-size limit is a "Disque plein" and a closed pipe an
// error like any other.
// Where nothing can take the file's place (a device, a pipe, an open file, a
// folder refusing new files), the bytes are given twice: the first time they
// are only counted, so that a record that fails to convert leaves the place
// untouched; WriteAgain then makes sure the place can take them all (the
// space reserved or seen free, the file-size limit) and the second time they
// are written. An append that fails is cut back to its former length when
// nothing but its own bytes follow it; otherwise it is left as it is, and
// the error says so (EInOutError::Left).
// Every failure raises EInOutError with the system's code; a call in a
// state that does not take it (the states are drawn at the top of
// OutputFile.cpp) raises std::logic_error.
class TOutputFile {
public:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    explicit TOutputFile(const AnsiString& fileName);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Room for n bytes at the end of the buffer, flushed first when it lacks
    // the room (grown when n is more than it holds): the caller fills all n
    // before any other call.
    char* Reserve(std::size_t n) { return Reserve(n, 0); }
    // The same with slack bytes of room past the n, which the caller may
    // write over and which are not given out: for copies by whole words.
    char* Reserve(std::size_t n, std::size_t slack) {
        // Within the buffer's room, as most are: no call.
        if (n + slack < static_cast<std::size_t>(roomEnd_ - room_)) {
            char* const at = room_;
            room_ += n;
            return at;
        }
        return ReserveOutOfRoom(n, slack);
    }
    // Once every byte was given: true when they were only counted, and must
    // be given again, exactly the same; raises "Disque plein" when the place
    // cannot take them. False when they went out already.
    bool WriteAgain();
    void Commit();
    // The file this output writes into or replaces, as its checks found it
    // (unknown for a new file): compared with the input before a byte is written.
    const TFileIdentity& Target() const;

private:
    char* ReserveOutOfRoom(std::size_t n, std::size_t slack);
    // What Reserve gave out of the room, counted into the buffer.
    void TakeBackRoom();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    // While writing, the buffer's free bytes, which Reserve gives out by
    // itself; none otherwise.
    char* room_ = nullptr;
    char* roomEnd_ = nullptr;
};
