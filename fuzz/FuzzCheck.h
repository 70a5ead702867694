// A failed property is a finding: print what broke and abort, so that
// libFuzzer keeps the input that did it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// Whether a string list holds exactly these items, in this order.
template <class List>
bool HoldsExactly(const List& list, const std::vector<std::string>& items) {
    if (static_cast<std::size_t>(list.Count()) != items.size())
        return false;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] != items[static_cast<std::size_t>(i)])
            return false;
    return true;
}
