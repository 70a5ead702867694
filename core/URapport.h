// What a run noticed, as lines for the front ends: the levels left empty,
// the codes behind them, what to do, a transcoded input, the counts by level.
#pragma once

#include "core/UConversion.h"

#include <vector>

// Windows-1252 lines, without line ends, nothing escaped: each front end makes
// them safe for its medium. Empty for a clean run when Detaille is false;
// Detaille adds the records counted by level. Ecrit: the output is written
// already (the window, the command line), or yet to be offered (the page's
// warning, shown before it).
std::vector<AnsiString> LignesRapport(const TRapport& Rapport, bool Detaille, bool Ecrit = true);
