// Whole-file input and buffered, replace-on-success output. The output's
// policy is in OutputFile.cpp, each system's part in FileIO_posix.cpp and
// FileIO_win32.cpp.
#pragma once

#include "rtl/AnsiString.h"

#include <cstddef>
#include <functional>
#include <memory>

// Reads the whole file, from its start to its end, handing its bytes over in
// blocks. Other programs may read the file meanwhile but not write it: one
// that holds it open for writing makes the open fail, one that changes it
// meanwhile makes the read fail (see the README on what POSIX allows).
// Raises EFOpenError when it cannot be opened (a folder cannot be either),
// EInOutError when a read fails afterwards.
void ReadFileInBlocks(const AnsiString& fileName,
                      const std::function<void(const char* data, std::size_t size)>& block);

// The output of a run. The constructor checks that the file may be written
// (without touching it) and prepares a temporary file beside it; Write goes
// through a small buffer; Commit makes the new content durable and puts it in
// place of the former file in one step. Destroyed without Commit, it leaves
// the former file exactly as it was and no temporary file behind; on POSIX,
// SIGINT, SIGTERM and SIGHUP remove the temporary too, and SIGXFSZ is
// ignored so that a file-size limit is a "Disque plein".
// Every failure raises EInOutError with the system's code.
class TOutputFile {
public:
    static constexpr std::size_t BufferSize = 64 * 1024;

    explicit TOutputFile(const AnsiString& fileName);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    void Write(const char* data, std::size_t size);
    void Write(const AnsiString& s) { Write(s.data(), s.size()); }
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
