// General-purpose routines of the program.
#include "core/UFoncGen.h"

#include <cstring>

void DecoupeChaine(const AnsiString& S, TStringList& List, char Sep) {
    List.Clear();
    const char* p = S.data();
    const char* const end = p + S.size();
    while (p < end) {
        const void* hit = std::memchr(p, Sep, static_cast<std::size_t>(end - p));
        if (!hit) {
            List.Add(p, static_cast<std::size_t>(end - p));
            return;
        }
        const char* sep = static_cast<const char*>(hit);
        List.Add(p, static_cast<std::size_t>(sep - p));
        p = sep + 1;
    }
    // Reached only when S is empty or ends with Sep: no last field to add.
}
