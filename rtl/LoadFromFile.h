// A text file's lines in one call: the read, the encoding step and the cut
// into lines, in this order in this one place (the run's and the tests').
#pragma once

#include "rtl/AnsiString.h"
#include "rtl/InputEncoding.h"

class TStringList;
struct TFileIdentity;

// Replaces list's content with the file's lines (TStringList::SetLines'
// rules), its bytes read whole (ReadWholeFile) and decoded (DecodeInput)
// first; gives DecodeInput's verdict. Raises what those raise: EFOpenError,
// EInOutError, EEncodingError. `opened`, when given, is ReadWholeFile's: the
// file once open, known even when the open then fails.
TInputEncoding LoadFromFile(TStringList& list, const AnsiString& fileName, TFileIdentity* opened = nullptr);
