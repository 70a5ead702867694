// Synthetic extractions: a fixed pseudo-random sequence (splitmix64, our own
// modulo) so that every machine and compiler writes the same bytes.
#include "Extraction.h"

#include <cstring>
#include <iterator>

namespace {

// Bytes are Windows-1252, written as hex escapes. A literal is split where the letter after an
// escape is itself a hex digit: "\xE9" "bvre" unsplit would read \xE9b as one escape. Pick draws
// an index below the table's length, so adding, removing or moving an entry changes the bytes a
// given seed produces.
const char* const Surnames[] = {
    "Martin", "Bernard", "Dubois", "Thomas", "Robert", "Richard", "Petit", "Durand",
    "Lef\xE8vre", "Moreau", "Simon", "Laurent", "Lef\xE9" "bvre", "Michel", "Garcia", "Bertrand",
    "Roux", "Vincent", "Fournier", "Girard", "Andr\xE9", "M\xE9nard", "Dupr\xE9", "B\xE9nard",
    "C\x9C" "ur", "Lema\xEEtre", "Rivi\xE8re", "Gar\xE7on", "Mu\xF1oz", "M\xFCller", "Ch\xE2telain",
    "Fran\xE7ois", "No\xEBl", "H\xE9" "bert", "Th\xE9venet", "Le Go\xFC" "ic", "Saint-Andr\xE9",
    "Br\xFBl\xE9", "D'Almeida", "B\xE9rang\xE8re", "Lacroix", "Gu\xE9rin", "Fa\xFF" "e", "\xC9tienne",
};
const char* const FirstNames[] = {
    "Zo\xE9", "L\xE9" "a", "Chlo\xE9", "In\xE8s", "No\xE9", "Ma\xEBl", "L\xE9o", "Rapha\xEBl",
    "Ana\xEFs", "J\xE9r\xF4me", "H\xE9l\xE8ne", "\xC9lo\xEFse", "Agathe", "Jules", "Gabriel",
    "Louise", "Ambre", "Fran\xE7oise", "Beno\xEEt", "Jo\xEBl", "C\xE9" "cile", "L\xE6titia",
    "Jean-No\xEBl", "Marie-\xC8ve", "Lucas", "Emma", "Hugo", "Jade", "Arthur", "Lina", "Ad\xE8le",
    "Th\xE9o", "Ma\xEBlys", "Ga\xEBl", "Ir\xE8ne", "Ana\xEB", "Na\xEFm", "Yl\xE8s",
};
const char* const Towns[] = {
    "Besan\xE7on", "Orl\xE9" "ans", "N\xEEmes", "Saint-\xC9tienne", "Angoul\xEAme", "\xC9vry",
    "B\xE9ziers", "Ch\xE2teauroux", "Pontoise", "Lyon", "Nantes", "S\xE8te", "Ar\xE7on",
    "La Fl\xE8" "che", "Vit\xE9", "Montb\xE9liard", "P\xE9rigueux", "Gu\xE9ret",
};
const char* const Streets[] = {
    "rue de la R\xE9publique", "avenue Jean-Jaur\xE8s", "place de l'\xC9glise",
    "chemin des \xC9" "coliers", "impasse du Ch\xE2teau", "boulevard Gambetta",
    "all\xE9" "e des Tilleuls", "rue du G\xE9n\xE9ral-Leclerc",
};
// The level table's codes, in its order (scripts/test.d/06-followers.sh
// holds them to it).
const char* const Levels[] = {
    "\"TPS\"", "\"PS\"", "\"MS\"", "\"GS\"", "\"CP\"", "\"CE1\"", "\"CE2\"", "\"CM1\"", "\"CM2\"",
};
// Codes the level table lacks: other schemes, a typo, a stray space.
const char* const UnknownLevels[] = {"\"ULIS\"", "\"UPE2A\"", "\"cp\"", "\"CE 1\"", "\"\""};
// Also the border between the two tables in AppendRecord: a drawn level below it indexes Levels,
// one from it upwards indexes UnknownLevels.
constexpr std::uint32_t kLevelCount = std::size(Levels);
constexpr std::uint32_t kUnknownCount = std::size(UnknownLevels);
const char* const ClassSuffixes[] = {" A", " B", " C", "-CE1", "-CM2", " bilingue", ", double niveau"};
const char* const Schemes[] = {"", "PAP", "PPS", "PAI", "RASED"};
// Repeated entries act as weights: three of the seven are empty, so about 3 in 7 of these fields
// stay blank.
const char* const Remarks[] = {
    "", "", "", "Allergie aux arachides", "Arriv\xE9" "e en cours d'ann\xE9" "e",
    "Fr\xE8re en CM1", "Sortie avec l'\xE9" "ducatrice le mardi",
};

// Nothing is escaped, so the text must hold no double quote of its own.
void Quoted(std::string& out, const char* text) {
    out += '"';
    out += text;
    out += '"';
}

}  // namespace

// The state only moves by a fixed step and the mixing is never fed back into it, so a value
// depends on the seed and the number of earlier calls alone. One draw more or less anywhere shifts
// everything generated after it. The arithmetic relies on unsigned wrap-around.
std::uint64_t ExtractionGenerator::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void ExtractionGenerator::Digits(std::string& out, int count) {
    for (int i = 0; i < count; ++i)
        out += static_cast<char>('0' + Below(10));
}

// Appends DD/MM/YYYY. Days stop at 28, so the date exists in every month. The last year is
// firstYear + years - 1: 2014 with 10 gives 2014 to 2023. years must not be 0, since Below takes a
// remainder by it.
void ExtractionGenerator::Date(std::string& out, int firstYear, int years) {
    // Declarators are evaluated from left to right, which fixes the order of the three draws.
    unsigned day = 1 + Below(28), month = 1 + Below(12), year = static_cast<unsigned>(firstYear) + Below(static_cast<std::uint32_t>(years));
    out += static_cast<char>('0' + day / 10);
    out += static_cast<char>('0' + day % 10);
    out += '/';
    out += static_cast<char>('0' + month / 10);
    out += static_cast<char>('0' + month % 10);
    out += '/';
    out += std::to_string(year);
}

void ExtractionGenerator::AppendHeading(std::string& out) {
    // The positions, counted from 0, must match the cases in AppendRecord: "Niveau" is 14,
    // "Observations" 29.
    static const char* const names[] = {
        "Nom", "Nom d'usage", "Pr\xE9nom", "Autres pr\xE9noms", "N\xE9(e) le", "Sexe", "INE",
        "Commune de naissance", "Adresse", "Code postal", "Commune", "T\xE9l\xE9phone",
        "Date d'entr\xE9" "e", "Classe", "Niveau", "Identifiant", "Responsable 1 nom",
        "Responsable 1 pr\xE9nom", "Responsable 1 t\xE9l\xE9phone", "Responsable 1 courriel",
        "Responsable 2 nom", "Responsable 2 pr\xE9nom", "Responsable 2 t\xE9l\xE9phone",
        "Responsable 2 courriel", "Date de sortie", "Cycle", "Dispositif", "Cantine",
        "Transport", "Observations",
    };
    bool first = true;
    for (const char* name : names) {
        if (!first)
            out += ';';
        first = false;
        Quoted(out, name);
    }
    out += "\r\n";
}

void ExtractionGenerator::AppendRecord(std::string& out) {
    // 20 to 30 fields: the level at 14 is present even in the shortest record, while the trailing
    // columns may be missing under a heading of 30.
    const int fieldCount = 20 + static_cast<int>(Below(11));
    // Drawn before the loop because both surnames serve twice: this one in fields 0 and 16,
    // parent2 in 1 and 20.
    const char* surname = Pick(Surnames);
    const char* parent2 = Pick(Surnames);
    // 2 % of the records with a code the table lacks.
    const std::uint32_t level = Below(100) < 2 ? kLevelCount + Below(kUnknownCount) : Below(kLevelCount);
    // With 9 known and 5 unknown codes, level runs from 0 to 13; 11 gives UnknownLevels[2], the
    // lower-case cp.
    const char* code = level < kLevelCount ? Levels[level] : UnknownLevels[level - kLevelCount];
    ++serial_;

    for (int f = 0; f < fieldCount; ++f) {
        if (f)
            out += ';';
        if (f == 14) {  // the code carries its own quotes, as in the level table
            out += code;
            continue;
        }
        out += '"';
        switch (f) {
        case 0: out += surname; break;
        case 1: if (Below(8) == 0) out += parent2; break;
        case 2: out += Pick(FirstNames); break;
        case 3: if (Below(3) == 0) out += Pick(FirstNames); break;
        case 4: Date(out, 2014, 10); break;
        case 5: out += Below(2) ? 'F' : 'M'; break;
        // Separate statements keep the draws in a set order; operands of a single + could be
        // evaluated in either order.
        case 6: Digits(out, 9); out += static_cast<char>('A' + Below(26)); out += static_cast<char>('A' + Below(26)); break;
        case 7: case 10: out += Pick(Towns); break;
        case 8: out += std::to_string(1 + Below(120)); out += ", "; out += Pick(Streets); break;
        case 9: Digits(out, 5); break;
        // Ten digits in pairs, such as 06 12 34 56 78.
        case 11: case 18: case 22: out += "0"; out += static_cast<char>('1' + Below(7));
                 for (int i = 0; i < 4; ++i) { out += ' '; Digits(out, 2); } break;
        // The entry date is always filled, and the short-circuit spends no draw on deciding it;
        // the leaving date is filled about once in ten.
        case 12: case 24: if (f == 12 || Below(10) == 0) Date(out, 2017, 10); break;
        // Skips the opening quote and drops both from the length: "CE1" with its quotes is 5
        // characters, so 3 are copied from index 1, giving for instance CE1 B. Unknown codes get
        // CLA instead.
        case 13: if (level < kLevelCount) out.append(code + 1, std::strlen(code) - 2);  // the code unquoted
                 else out += "CLA";
                 out += Pick(ClassSuffixes); break;
        // serial_ was raised before the loop, so a generator's first record is 1000001.
        case 15: out += std::to_string(1000000 + serial_); break;
        case 16: out += surname; break;
        case 17: case 21: out += Pick(FirstNames); break;
        case 19: case 23: out += "famille."; out += std::to_string(serial_); out += f == 19 ? "@exemple.fr" : "@exemple.org"; break;
        case 20: out += parent2; break;
        case 25: out += "Cycle "; out += static_cast<char>('1' + Below(3)); break;
        case 26: out += Pick(Schemes); break;
        case 27: case 28: out += Below(3) ? "Oui" : "Non"; break;
        // Reached by field 29 alone.
        default: out += Pick(Remarks); break;
        }
        out += '"';
    }
    out += "\r\n";
}

std::string GenerateExtraction(std::size_t size, std::uint64_t seed) {
    ExtractionGenerator generator(seed);
    std::string text;
    // The spare room is for the last record, which starts below size and may end beyond it.
    text.reserve(size + 1024);
    generator.AppendHeading(text);
    // Checked between records, so the text ends on a whole one; a size no larger than the heading
    // gives the heading alone.
    while (text.size() < size)
        generator.AppendRecord(text);
    return text;
}
