// Lists filled for a test: the program itself fills them only from a file's
// bytes or by cutting a caller's.
#pragma once

#include "rtl/Classes.h"
#include "rtl/ReadBlock.h"

#include <string_view>

namespace test {

// A list holding the lines of text, in bytes of its own.
inline TStringList ListOf(std::string_view text) {
    TStringList list;
    list.SetLines(TFileBytes::Of(text));
    return list;
}

}  // namespace test
