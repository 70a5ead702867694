// SameFile on POSIX: the input's device and inode against the output's, as
// the output would find it.
#include "rtl/FileIdentity.h"

#include "rtl/FileIO.h"

bool SameFile(const TFileIdentity& input, const AnsiString&, const AnsiString& output) {
    return input.known && SameObject(input, LookAtOutput(output));
}
