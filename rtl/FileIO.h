// Whole-file input and buffered, replace-on-success output. The output's
// policy is in OutputFile.cpp, the input's block in ReadBlock.cpp, each
// system's part in FileIO_posix.cpp and FileIO_win32.cpp.
#pragma once

#include "rtl/AnsiString.h"

#include <cstddef>
#include <memory>
#include <string_view>

// Memory for a block of bytes. On Linux a large block lies on huge pages
// where the system offers them: filling a fresh 200 MB block then takes a
// hundred page faults instead of fifty thousand, and freeing it as few.
struct TBlockFree {
    std::size_t length = 0;  // of the mapping; 0: from new[]
    void operator()(char* p) const;
};
using TBlock = std::unique_ptr<char[], TBlockFree>;
// Raises std::bad_alloc when the system has not the memory.
TBlock AllocateBlock(std::size_t size);

// A whole file's bytes in one block.
struct TFileBytes {
    TBlock data;
    std::size_t size = 0;
    // A copy, for callers that hold the bytes already.
    static TFileBytes Of(std::string_view bytes);
};

// The block a whole file is read into, sized from the size the file has when
// opened (a pipe's is unknown: 0), with one byte more so that the read that
// finds the end needs no bigger block; doubled when the file turns out longer.
class TReadBlock {
public:
    explicit TReadBlock(std::size_t expected);
    // Room for the next read, at Free(); the block is grown first when full.
    std::size_t Room();
    char* Free() const { return bytes_.data.get() + bytes_.size; }
    void Filled(std::size_t n) { bytes_.size += n; }
    TFileBytes Take() { return std::move(bytes_); }

private:
    TFileBytes bytes_;
    std::size_t capacity_;
};

// Reads the whole file, from its start to its end, into one block sized from
// the open file (grown if the file turns out longer). Other programs may read
// the file meanwhile but not write it: one that holds it open for writing
// makes the open fail, one that changes it meanwhile makes the read fail (see
// docs/architecture.md on what POSIX allows). Raises EFOpenError when it cannot be
// opened (a folder cannot be either), EInOutError when a read fails afterwards.
TFileBytes ReadWholeFile(const AnsiString& fileName);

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
    // Room for n bytes at the end of the buffer, flushed first when it lacks
    // the room while replacing (grown when writing in place, or when n is
    // more than it holds): the caller fills all n before any other call, and
    // they are written as if given to Write.
    char* Reserve(std::size_t n);
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
