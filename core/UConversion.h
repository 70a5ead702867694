// Conversion of a RIVO extraction into a QUILDO import file.
#pragma once

#include "rtl/Classes.h"

#include <cstdint>
#include <string_view>

struct TNiveau {
    std::string_view Code;  // with its double quotes, as it stands in field 14
    std::string_view Nom;   // with its double quotes, Windows-1252
};
inline constexpr int NombreNiveaux = 9;
extern const TNiveau TableNiveaux[NombreNiveaux];

// The level name of a code, empty when the code is none of the table's.
std::string_view NomNiveau(std::string_view code);

// One record line (no line end) into one output line (no line end):
// f0,f2,level name,f13,f15. Fields is lent by the caller and holds the
// line's fields afterwards. Raises EStringListError for a missing field,
// the fields being read in the order 0, 2, 14, 13, 15.
AnsiString ConvertirLigne(const AnsiString& Line, TStringList& Fields);
// The same, into Result, whose storage is reused.
void ConvertirLigne(const AnsiString& Line, TStringList& Fields, AnsiString& Result);

// Converts the whole file: heading line skipped, one CR LF line per record.
// A file of 0 or 1 lines converts nothing and touches no output. The output
// is replaced only when every record has converted. A non-null LigneEnCours
// is set to each record's line index (the heading is 0) before it is
// converted, so that a caller can tell which record failed.
void ConvertirFichier(const AnsiString& InputName, const AnsiString& OutputName, std::int64_t* LigneEnCours = nullptr);
