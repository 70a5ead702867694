// The one block a whole input file is read into, and the memory it lies in.
#pragma once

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
