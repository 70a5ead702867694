// General-purpose routines of the program.
#pragma once

#include "rtl/Classes.h"

// Cuts S into fields at every Sep; an empty last field (S ending with Sep) is
// not kept. List is emptied first. The caller's S is left unchanged.
void DecoupeChaine(const AnsiString& S, TStringList& List, char Sep);
