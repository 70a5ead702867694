// The web page has no folders: a name is full as it stands.
#include "rtl/SysUtils.h"

AnsiString ExpandFileName(const AnsiString& fileName) { return fileName; }
