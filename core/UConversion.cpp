// Conversion of a RIVO extraction into a QUILDO import file.
#include "core/UConversion.h"

#include "core/UAvis.h"
#include "core/UFoncGen.h"
#include "rtl/FileIdentity.h"
#include "rtl/LoadFromFile.h"
#include "rtl/OutputFile.h"
#include "rtl/Scanner.h"
#include "rtl/SysUtils.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

namespace {
// A code of 4 to 8 bytes as one number, its first four bytes and its last
// four, which with its size tell it from every other code. One rule for the
// table, keyed at compile time, and the records, each read in two loads.
static_assert(std::endian::native == std::endian::little, "a record's key is read as the table's was made");
constexpr std::uint32_t QuatreOctets(const char* p) {
    std::uint32_t v = 0;
    if (std::is_constant_evaluated()) {
        for (int k = 0; k < 4; ++k)
            v |= std::uint32_t{static_cast<unsigned char>(p[k])} << (8 * k);
    } else {
        std::memcpy(&v, p, 4);
    }
    return v;
}
constexpr std::uint64_t Cle(std::string_view code) {
    return QuatreOctets(code.data()) | std::uint64_t{QuatreOctets(code.data() + code.size() - 4)} << 32;
}
constexpr bool AUneCle(std::size_t taille) { return taille >= 4 && taille <= 8; }

// The table's keyed codes in 32 slots, a code's slot the top bits of its key
// times a multiplier found at compile time that puts no two in one: a code
// is then looked up with one compare, whatever its level, and no branch to
// mispredict from one record to the next.
constexpr int kBitsCase = 5;
constexpr std::uint64_t Case(std::uint64_t cle, std::size_t taille, std::uint64_t multiplicateur) {
    return ((cle ^ taille) * multiplicateur) >> (64 - kBitsCase);
}
constexpr bool Separe(std::uint64_t multiplicateur) {
    bool prise[1 << kBitsCase] = {};
    for (const TNiveau& niveau : kTableNiveaux) {
        if (!AUneCle(niveau.Code.size()))
            continue;
        const auto c = Case(Cle(niveau.Code), niveau.Code.size(), multiplicateur);
        if (prise[c])
            return false;
        prise[c] = true;
    }
    return true;
}
// 0 when none of the first thousand tried separates them.
constexpr std::uint64_t kMultiplicateur = [] {
    std::uint64_t m = 0x9E3779B97F4A7C15u;  // odd: every bit of the key reaches the top
    for (int essai = 0; essai < 1000; ++essai, m += 0x632BE59BD9B4E01Au)
        if (Separe(m))
            return m;
    return std::uint64_t{0};
}();
static_assert(kMultiplicateur != 0, "no multiplier puts the table's codes in slots of their own");

struct TCase {
    std::uint64_t cle = 0;
    std::size_t taille = 0;  // 0: empty, matched by no code of 4 to 8 bytes
    int niveau = -1;
};
constexpr auto kCases = [] {
    std::array<TCase, 1 << kBitsCase> cases{};
    for (int i = 0; i < kNombreNiveaux; ++i)
        if (const std::string_view code = kTableNiveaux[i].Code; AUneCle(code.size()))
            cases[Case(Cle(code), code.size(), kMultiplicateur)] = {Cle(code), code.size(), i};
    return cases;
}();

// IndiceNiveau, inlined into the run's pass.
R2Q_ALWAYS_INLINE int Niveau(std::string_view code) {
    if (AUneCle(code.size())) [[likely]] {
        const std::uint64_t cle = Cle(code);
        const TCase& c = kCases[Case(cle, code.size(), kMultiplicateur)];
        return c.cle == cle && c.taille == code.size() ? c.niveau : -1;
    }
    for (int i = 0; i < kNombreNiveaux; ++i)
        if (kTableNiveaux[i].Code == code)
            return i;
    return -1;
}
}  // namespace

int IndiceNiveau(std::string_view code) { return Niveau(code); }

namespace {
// The five values and the level from a record's fields, however they were
// cut: champ(k) is field k; Code is field 14.
template <class TChamp>
R2Q_ALWAYS_INLINE TValeurs ValeursDesChamps(TChamp champ, std::string_view& Code) {
    // This order of reading decides which missing field is reported.
    const std::string_view champ0 = champ(0);
    const std::string_view champ2 = champ(2);
    Code = champ(14);
    const int niveau = Niveau(Code);
    // "": not a view without data, which memcpy may not be given
    const std::string_view nom = niveau < 0 ? "" : kTableNiveaux[niveau].Nom;
    const std::string_view champ13 = champ(13);
    const std::string_view champ15 = champ(15);
    return {{champ0, champ2, nom, champ13, champ15}, niveau};
}
}  // namespace

TValeurs LireValeurs(std::string_view Line, TStringList& Fields, std::int64_t Premiers) {
    DecoupeChaine(Line, Fields, ';', Premiers);
    std::string_view code;
    return ValeursDesChamps([&](int k) { return std::string_view(Fields[k]); }, code);
}

namespace {
// A value's few bytes in two overlapping moves of a fixed size, as a call
// to memcpy would after choosing them; the input and output never overlap.
R2Q_ALWAYS_INLINE void CopierValeur(char* out, std::string_view v) {
    const char* in = v.data();
    const std::size_t n = v.size();
    const auto deux = [&](auto zero) {
        decltype(zero) debut, fin;
        std::memcpy(&debut, in, sizeof debut);
        std::memcpy(&fin, in + n - sizeof fin, sizeof fin);
        std::memcpy(out, &debut, sizeof debut);
        std::memcpy(out + n - sizeof fin, &fin, sizeof fin);
    };
    struct T16 {
        char b[16];
    };
    if (n > 32)
        std::memcpy(out, in, n);
    else if (n >= 16)
        deux(T16{});
    else if (n >= 8)
        deux(std::uint64_t{});
    else if (n >= 4)
        deux(std::uint32_t{});
    else if (n > 0) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    }
}

// The five values joined by commas, each copied by copier(out, i); gives
// the end. Value by value: no loop to leave at the fifth.
template <class Copier>
R2Q_ALWAYS_INLINE char* Joindre(const TValeurs& valeurs, char* out, Copier copier) {
    const auto une = [&](int i) {
        copier(out, i);
        out += valeurs.Valeurs[i].size();
    };
    for (int i : {0, 1, 2, 3}) {
        une(i);
        *out++ = ',';
    }
    une(4);
    return out;
}
}  // namespace

char* TValeurs::Copier(char* out) const {
    return Joindre(*this, out, [this](char* at, int i) { CopierValeur(at, Valeurs[i]); });
}

void ConvertirLigne(std::string_view Line, TStringList& Fields, AnsiString& Result) {
    const TValeurs valeurs = LireValeurs(Line, Fields);
    Result.resize(valeurs.Taille());
    valeurs.Copier(Result.data());
}

namespace {
// Whole words: a value of up to kMot bytes is copied as one, its tail
// written over by what follows it, where kMot bytes can be read from it
// (within the line; the level names are kept with room after them).
constexpr std::size_t kMot = 32;
struct TMot {
    char octets[kMot];
};
struct TNomLarge {
    char octets[2 * kMot] = {};
};
constexpr auto kNomsLarges = [] {
    std::array<TNomLarge, kNombreNiveaux> noms{};
    for (int i = 0; i < kNombreNiveaux; ++i)
        for (std::size_t k = 0; k < kTableNiveaux[i].Nom.size() && k < kMot; ++k)
            noms[i].octets[k] = kTableNiveaux[i].Nom[k];
    return noms;
}();

// out has kMot bytes of room past the value.
R2Q_ALWAYS_INLINE void CopierParMot(char* out, std::string_view v, bool lisible) {
    if (v.size() <= kMot && lisible) {
        TMot mot;
        std::memcpy(&mot, v.data(), kMot);
        std::memcpy(out, &mot, kMot);
    } else {
        CopierValeur(out, v);
    }
}

// The output line of valeurs, read from Line, and its CR LF in Sortie's buffer.
R2Q_ALWAYS_INLINE int Ecrire(TValeurs valeurs, std::string_view Line, TOutputFile& Sortie) {
    char* out = Sortie.Reserve(valeurs.Taille() + 2, kMot);
    const char* const finLigne = Line.data() + Line.size();
    const char* finNom = valeurs.Valeurs[2].data() + valeurs.Valeurs[2].size();
    if (valeurs.Niveau >= 0 && valeurs.Valeurs[2].size() <= kMot) {  // the name's copy with room after it
        const TNomLarge& nom = kNomsLarges[static_cast<std::size_t>(valeurs.Niveau)];
        valeurs.Valeurs[2] = {nom.octets, valeurs.Valeurs[2].size()};
        finNom = nom.octets + sizeof nom.octets;
    }
    // The values but the name lie in the line in this order: one look for all.
    const bool lisibles = valeurs.Valeurs[4].data() + kMot <= finLigne;
    out = Joindre(valeurs, out, [&](char* at, int i) {
        CopierParMot(at, valeurs.Valeurs[i], i == 2 ? valeurs.Valeurs[2].data() + kMot <= finNom : lisibles);
    });
    out[0] = '\r';
    out[1] = '\n';
    return valeurs.Niveau;
}

// A record's values from the ends of its first kChampsLus fields; Code is
// field 14.
R2Q_ALWAYS_INLINE TValeurs ValeursDe(std::string_view Line, const std::uint64_t* Fins, std::string_view& Code) {
    const auto champ = [&](int k) {
        const std::uint64_t debut = k == 0 ? 0 : Fins[k - 1] + 1;
        return std::string_view(Line.data() + debut, static_cast<std::size_t>(Fins[k] - debut));
    };
    return ValeursDesChamps(champ, Code);
}
}  // namespace

int EcrireLigne(std::string_view Line, TStringList& Fields, TOutputFile& Sortie) {
    return Ecrire(LireValeurs(Line, Fields, kChampsLus), Line, Sortie);
}

AnsiString ConvertirLigne(std::string_view Line, TStringList& Fields) {
    AnsiString result;
    ConvertirLigne(Line, Fields, result);
    return result;
}

std::int64_t TRapport::SansNiveau() const {
    std::int64_t n = Enregistrements;
    for (std::int64_t fois : ParNiveau)
        n -= fois;
    return n;
}

namespace {
// A table code without its quotes, as a spreadsheet leaves it: its level, or -1.
int NiveauSansGuillemets(std::string_view code) {
    for (int i = 0; i < kNombreNiveaux; ++i)
        if (kTableNiveaux[i].CodeSansGuillemets() == code)
            return i;
    return -1;
}

// The code is read again only when it matched none.
void Compter(TRapport& rapport, TCodesFrequents& codes, int niveau, std::string_view code) {
    ++rapport.Enregistrements;
    if (niveau >= 0) {
        ++rapport.ParNiveau[niveau];
        return;
    }
    if (const int nu = NiveauSansGuillemets(code); nu >= 0)
        ++rapport.SansGuillemets[nu];
    else
        codes.Compter(code);
}

// The shown codes' counts made exact by a second look at the lines, which
// all converted already.
void Recompter(const TStringList& lignes, TStringList& champs, TCodesFrequents& codes) {
    codes.CommencerRecompte();
    for (std::int64_t i = 1; i < lignes.Count(); ++i)
        if (LireValeurs(lignes[i], champs, kChampsLus).Niveau < 0 && NiveauSansGuillemets(champs[14]) < 0)
            codes.Recompter(champs[14]);
}
}  // namespace

namespace {
// What a pass over the records reads and writes.
struct TPassage {
    const TStringList& lignes;
    TStringList& champs;
    TOutputFile& sortie;
    TCodesFrequents& codes;
    std::int64_t* LigneEnCours;
    TRapport* Rapport;  // null on the second pass of an output written in place
};

// The ends ValeursDe reads: those of fields 0, 2, 13, 14 and 15 and of the
// field before each.
constexpr std::uint64_t kFinsLues = [] {
    std::uint64_t bits = 0;
    for (int champ : {0, 2, 13, 14, 15})
        bits |= champ == 0 ? 1 : std::uint64_t{3} << (champ - 1);
    return bits;
}();
static_assert(kFinsLues == 0xF007);

// One record into the output. A record with all the fields read is cut
// without a list; one without takes the list's way, which names the missing
// field. Inlined with the compare chosen, so that a record costs no call.
template <class Scan>
R2Q_ALWAYS_INLINE void ConvertirEnregistrement(TPassage& p, std::int64_t i, std::string_view ligne,
                                               std::uint64_t* fins) {
    if (p.LigneEnCours)
        *p.LigneEnCours = i;
    std::string_view code;
    int niveau;
    if (FindWanted<Scan>(ligne.data(), ligne.size(), ';', kChampsLus, kFinsLues, fins)) [[likely]] {
        niveau = Ecrire(ValeursDe(ligne, fins, code), ligne, p.sortie);
    } else {
        niveau = EcrireLigne(ligne, p.champs, p.sortie);
        code = p.champs[14];
    }
    if (p.Rapport)
        Compter(*p.Rapport, p.codes, niveau, code);
}

void Passer(TPassage& p) {
    std::uint64_t fins[kChampsLus + kFindRoom];
    p.lignes.ForEachFrom(1, [&](std::int64_t i, std::string_view ligne) {
        ConvertirEnregistrement<TScanBase>(p, i, ligne, fins);
    });
}
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 void PasserAvx2(TPassage& p) {
    std::uint64_t fins[kChampsLus + kFindRoom];
    p.lignes.ForEachFrom(1, [&](std::int64_t i, std::string_view ligne) R2Q_LAMBDA_AVX2 {
        ConvertirEnregistrement<TScanAvx2>(p, i, ligne, fins);
    });
}
#endif
}  // namespace

void ConvertirFichier(const AnsiString& InputName, const AnsiString& OutputName, std::int64_t* LigneEnCours,
                      TRapport* Rapport) {
    // Written over, the extraction would be lost to its own conversion: the
    // file the run opened is compared with what the output would write.
    TFileIdentity lu;
    TStringList lignes;
    TInputEncoding encodage = TInputEncoding::Windows1252;
    try {
        encodage = LoadFromFile(lignes, InputName, &lu);
    } catch (const EFOpenError&) {
        // Opened, then refused for a writer: the run's own output (`>> in.csv`)?
        if (lu.known && SameFile(lu, InputName, OutputName))
            throw Exception(AvisMemeFichier());
        throw;
    }
    if (Rapport)
        Rapport->Encodage = encodage;
    if (SameFile(lu, InputName, OutputName))
        throw Exception(AvisMemeFichier());
    const std::int64_t n = lignes.Count();
    if (RienAConvertir(n))
        return;  // an existing output stays as it is

    TOutputFile sortie(OutputName);
    // Again on the file the output holds, before a byte is written: a name
    // changed since the look above.
    if (SameObject(lu, sortie.Target()))
        throw Exception(AvisMemeFichier());
    TStringList champs;
    TCodesFrequents codes;  // views into lignes
    TPassage passage{lignes, champs, sortie, codes, LigneEnCours, Rapport};
    try {
        // Written in place, the first pass only counts the bytes: a record
        // that fails leaves the place untouched; the second writes them.
        do {
#if R2Q_SCAN_AVX2
            if (ScanWithAvx2())
                PasserAvx2(passage);
            else
#endif
                Passer(passage);
            passage.Rapport = nullptr;
        } while (sortie.WriteAgain());
    } catch (const EStringListError& e) {
        // Only the list's way raises it, and the list still holds the
        // failing line's fields.
        throw EEnregistrementIncomplet(e.Index, champs.Count());
    }
    if (Rapport) {
        if (codes.Deborde())
            Recompter(lignes, champs, codes);
        Rapport->CodesInconnus = codes.LesPlusFrequents(TRapport::kCodesMontres);
        Rapport->CodesDistincts = codes.Distincts();
        Rapport->InconnusDebordent = codes.Deborde();
        Rapport->SeuilInconnus = codes.Seuil();
    }
    sortie.Commit();
}
