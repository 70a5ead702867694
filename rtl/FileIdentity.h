// Whether a run would write over the file it reads, judged on the files the
// run holds rather than on their names where the system lets it.
#pragma once

#include "rtl/AnsiString.h"

#include <cstdint>

// A file as the system knows it: device and inode on POSIX. Unknown where
// the system judges by names instead (Windows, the web page's memory), or
// where nothing stands; an unknown file is no other file.
struct TFileIdentity {
    std::uint64_t device = 0, file = 0;
    bool known = false;
};

inline bool SameObject(const TFileIdentity& a, const TFileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.file == b.file;
}

// Whether the output named `output` is the input the run opened. On POSIX,
// `input` (what ReadWholeFile opened) against what the output of that name
// would write or replace now, found exactly as the output finds it (links
// and /proc's links followed as the walk follows them; "-" the standard
// output, as the output takes it, while the input "-" is a file); the input's
// name plays no part. On Windows, the names: spelt alike, or one volume and
// file index (links, hard links, another case). In the web page's memory,
// never: the input is taken whole before the output exists. A name that
// cannot be looked at is another file: the output's own checks then say why
// it fails.
bool SameFile(const TFileIdentity& input, const AnsiString& inputName, const AnsiString& output);
