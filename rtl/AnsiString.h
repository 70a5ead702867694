// 8-bit strings of the program: Windows-1252 bytes, never transcoded inside.
#pragma once

#include <string>

using AnsiString = std::string;
