// The files of a program without a file system (the web page): names and
// their contents in memory. rtl/memory/FileIO.cpp reads and writes them; the
// page puts the input in and takes the output out.
#pragma once

#include "rtl/AnsiString.h"
#include "rtl/ReadBlock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// A file's content in the blocks it was written in: growing it copies
// nothing, so a 200 MB output never needs twice its size.
class TMemoryFile {
public:
    struct TPart {
        TBlock data;
        std::size_t size = 0, capacity = 0;
    };

    TMemoryFile() = default;
    // The page's block, taken as the file's one part.
    explicit TMemoryFile(TFileBytes bytes);

    std::uint64_t Size() const;
    const std::vector<TPart>& Parts() const { return parts_; }
    // Raises std::bad_alloc when memory lacks; the content is then unchanged.
    void Append(const char* data, std::size_t size);
    void Cut(std::uint64_t length);
    // The whole content in one block: a single part is handed over, not copied.
    TFileBytes TakeWhole();

private:
    std::vector<TPart> parts_;
};

// Every file, by name. There are no folders, and no two names are one file.
using TMemoryFiles = std::map<AnsiString, TMemoryFile, std::less<>>;
TMemoryFiles& MemoryFiles();
