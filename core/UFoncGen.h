// General-purpose routines of the program.
#pragma once

#include "rtl/Classes.h"

#include <cstdint>
#include <string_view>

// Cuts S into fields at every Sep; an empty last field (S ending with Sep) is
// not kept. List is emptied first, then holds the fields as spans of S: they
// are valid while S lives unchanged. S itself is not changed.
void DecoupeChaine(std::string_view S, TStringList& List, char Sep);
// The same, but only the first Premiers fields are cut: List then holds what
// DecoupeChaine would give up to Premiers items, and S beyond is not read.
void DecoupeChaine(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers);
