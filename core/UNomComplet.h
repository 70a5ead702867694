// The full name a relative name stands for: what a failure's details show,
// since a file dialog moves the current folder without the user seeing it.
#pragma once

#include "rtl/AnsiString.h"

// The current folder put before a relative name, as the system looks it up;
// the name as given when it is already full or cannot be told in
// Windows-1252. The page has no folders and does not build it.
AnsiString NomComplet(const AnsiString& Nom);
