// The output of a run, written once for every system; each system's part is
// behind rtl/FileIO.h.
#pragma once

#include "rtl/AnsiString.h"

#include <cstddef>
#include <memory>

// The constructor checks that the file may be written (without touching it)
// and prepares a temporary file beside it; Reserve gives room in a small
// buffer; Commit makes the new content durable and puts it in place of the
// former file in one step. Destroyed without Commit, it leaves the former
// file exactly as it was and no temporary file behind; on POSIX, SIGINT,
// SIGTERM and SIGHUP remove the temporary too, and SIGXFSZ is ignored so
// that a file-size limit is a "Disque plein".
// Every failure raises EInOutError with the system's code.
class TOutputFile {
public:
    static constexpr std::size_t BufferSize = 64 * 1024;

    explicit TOutputFile(const AnsiString& fileName);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Room for n bytes at the end of the buffer, flushed first when it lacks
    // the room while replacing (grown when writing in place, or when n is
    // more than it holds): the caller fills all n before any other call.
    char* Reserve(std::size_t n);
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
