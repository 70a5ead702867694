// The missing-name notice both front ends show.
#include "core/UAvis.h"

#include <gtest/gtest.h>

namespace {

// Only emptiness counts, not whether the name is usable. Each text ends with a space, so the two
// join without a separator and a lone one keeps its trailing space. With both names given, the
// notice is empty.
TEST(AvisNomsManquants, EachEmptyNameAddsItsTextInputFirst) {
    const struct {
        const char* entree;
        const char* sortie;
        const char* avis;
    } table[] = {
        {"", "", "Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO "},
        {"", "out.csv", "Indiquer un nom de fichier RV "},
        {"in.csv", "", "Indiquer un nom de fichier QUILDO "},
        {"in.csv", "out.csv", ""},
        {" ", " ", ""},  // spaces are a name
    };
    for (const auto& c : table)
        EXPECT_EQ(AvisNomsManquants(c.entree, c.sortie), c.avis) << '"' << c.entree << "\" \"" << c.sortie << '"';
}

}  // namespace
