// The input's character set, decided once where its block is read: every
// step after it sees Windows-1252, whatever the file was saved as.
#pragma once

#include "rtl/SysUtils.h"

#include <cstdint>

struct TFileBytes;

enum class TInputEncoding { Windows1252, Utf8, Utf16LE, Utf16BE };

// A character Windows-1252 cannot hold, or a malformed file in a Unicode
// form that it announced with a byte-order mark. Line counts as an editor
// does (the heading is 1); Character is the refused one, 0 for a malformed file.
class EEncodingError : public Exception {
public:
    EEncodingError(AnsiString message, std::int64_t line, char32_t character)
        : Exception(std::move(message)), Line(line), Character(character) {}
    std::int64_t Line;
    char32_t Character;
};

// A UTF-32 byte-order mark is refused by name. Otherwise
// Windows-1252, unless the block starts with a UTF-8 or UTF-16 byte-order
// mark, or is well-formed UTF-8 as a whole with at least one byte of 0x80 or
// more: then it is transcoded to Windows-1252 in place (never longer), the
// mark dropped. A Windows-1252 block is left byte for byte. Raises
// EEncodingError before anything else has read the bytes.
TInputEncoding DecodeInput(TFileBytes& bytes);
