// Whether two names designate one file, so that a run never writes over the
// file it reads.
#pragma once

#include "rtl/AnsiString.h"

// True when the names are spelt alike, or both name existing files that are
// one (the same device and inode, or volume and file index on Windows:
// links, hard links, another spelling). "-" is the standard output. A name
// that cannot be looked at is taken for another file: the run's own open
// then says why it fails.
bool SameFile(const AnsiString& first, const AnsiString& second);
