// The command's synopsis, in one place: the help's first line, the short
// usage after a wrong argument, and what the tests hold the README to.
#pragma once

#include <string>

inline constexpr char kSynopsis[] = "rivo2quildo-cli [-v] [--] ENTREE SORTIE";
inline const std::string kUsage = std::string("Usage : ") + kSynopsis;
