// General-purpose routines of the program.
#pragma once

#include "rtl/Classes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Cuts S into fields at every Sep; an empty last field (S ending with Sep) is
// not kept. List is emptied first, then holds the fields as spans of S: they
// are valid while S lives unchanged. S itself is not changed.
void DecoupeChaine(std::string_view S, TStringList& List, char Sep);
// The same, but only the first Premiers fields are cut: List then holds what
// DecoupeChaine would give up to Premiers items, and S beyond is not read.
void DecoupeChaine(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers);

// Room TrouverSeparateurs needs past its N offsets (kFindRoom).
inline constexpr std::size_t kPlaceSeparateurs = 64;
// Where S's first N separators Sep stand, as offsets within S in order, into
// Fins (room for N + kPlaceSeparateurs): field k of DecoupeChaine, k < N,
// then ends at Fins[k]. Gives false when S holds fewer than N (Fins then
// holds nothing to read). S beyond the N-th is not read; no list is kept.
bool TrouverSeparateurs(std::string_view S, char Sep, std::size_t N, std::uint64_t* Fins);
