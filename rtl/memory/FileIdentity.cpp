// SameFile in the web page's memory: never. The input is taken whole before
// the output exists (rtl/memory/FileIO.cpp), so even one name for both
// overwrites nothing, and the download never replaces the chosen file.
#include "rtl/FileIdentity.h"

bool SameFile(const TFileIdentity&, const AnsiString&, const AnsiString&) { return false; }
