// A text file's lines: read, decoded, cut.
#include "rtl/LoadFromFile.h"

#include "rtl/Classes.h"
#include "rtl/FileIO.h"

TInputEncoding LoadFromFile(TStringList& list, const AnsiString& fileName, TFileIdentity* opened) {
    list.Clear();  // the former lines' memory goes before the file's comes
    TFileBytes bytes = ReadWholeFile(fileName, opened);
    const TInputEncoding encoding = DecodeInput(bytes);
    list.SetLines(std::move(bytes));
    return encoding;
}
