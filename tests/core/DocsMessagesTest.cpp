// The messages the README, LISEZMOI.txt and the man pages quote in their
// messages sections are the program's own, word for word: each « » quote
// there, and each line of the man page's examples, is found among the texts
// the program makes (its functions called, not its sources read); and each
// document lists the messages a user meets.
#include "core/UAvis.h"
#include "core/UConversion.h"
#include "core/URapport.h"
#include "rtl/Encoding.h"
#include "rtl/InputEncoding.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <regex>
#include <sstream>

namespace {

using test::Record;
using test::TempDir;
using test::WriteBytes;

// Every text a user can read after a conversion, as UTF-8 lines.
std::vector<std::string> TextesDuProgramme() {
    std::vector<AnsiString> textes{AvisMemeFichier(), AvisNomsManquants("", ""), ConseilNomImpossible(),
                                   AvisNomImpossible("Fichier pour QUILDO"), AvisCaractereImpossible(U'\x0141'),
                                   AvisNomImpossible("Fichier pour QUILDO", U'\x0141')};
    const auto ajouter = [&](std::exception_ptr e, const TEchec& echec) {
        textes.push_back(ExceptionText(e));
        for (const AnsiString& d : DetailsEchec(e, echec))
            textes.push_back(d);
    };
    const TEchec echecs[] = {
        {TFrontal::Fenetre, "pasrivo.csv", "C:\\exportrv.csv", "C:\\Users\\marie\\pasrivo.csv", "C:\\exportrv.csv", 1},
        {TFrontal::LigneDeCommande, "extraction.csv", "out.csv", "/home/marie/extraction.csv", "/home/marie/out.csv", 56},
    };
    for (const TEchec& echec : echecs) {
        for (int code : {2, 3, 4, 5, 29, 30, 32, 101, 206, 1784})
            ajouter(std::make_exception_ptr(EInOutError(code)), echec);
        ajouter(std::make_exception_ptr(EFOpenError(echec.Entree)), echec);
        // A system error no Windows code stands for keeps its own words.
        ajouter(std::make_exception_ptr(EInOutError(38, "Function not implemented")), echec);
        ajouter(std::make_exception_ptr(std::bad_alloc()), echec);
        for (std::int64_t champs : {0, 1, 2, 15})
            ajouter(std::make_exception_ptr(EEnregistrementIncomplet(champs < 2 ? champs : champs == 2 ? 2 : 15, champs)),
                    echec);
        ajouter(std::make_exception_ptr(EEncodingError("Fichier en UTF-8, ligne 7 : caract\xE8re U+0141 impossible \xE0 "
                                                       "\xE9" "crire en Windows-1252", 7, U'\x0141')),
                echec);
    }
    // The encoding step's own refusal, and the report of real runs.
    TempDir dir;
    WriteBytes(dir.Path() / "utf32.csv", std::string("\xFF\xFE\0\0h\0\0\0", 8));
    try {
        ConvertirFichier(dir.Name("utf32.csv"), dir.Name("out.csv"));
    } catch (...) {
        textes.push_back(ExceptionText(std::current_exception()));
    }
    const std::vector<std::vector<std::string>> fichiers = {
        {"CP", "CP", "CE1", "ULIS"},
        {"\"ULIS\"", "\"ULIS\"", "\"ULIS\"", "\"CE1-CE2\"", "\"CE1-CE2\"", "\"CP\"", "\"CP\"", "\"CP\"", "\"CP\"", "\"CP\"",
         "\"CP\"", ""},
    };
    for (const auto& codes : fichiers) {
        std::string texte = "heading\r\n";
        for (const std::string& c : codes) texte += Record(c) + "\r\n";
        WriteBytes(dir.Path() / "in.csv", texte);
        TRapport rapport;
        ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"), nullptr, &rapport);
        for (const AnsiString& l : LignesRapport(rapport, true)) textes.push_back(l);
    }
    std::vector<std::string> utf8{Cp1252ToUtf8(AvisNomImpossible("")) + "\xC5\x81\xC3\xB3" "d\xC5\xBA.csv" +
                                  AvisCaractereMontre(U'\x0141', "\xC5\x81")};
    for (const AnsiString& t : textes) {
        std::istringstream lignes(Cp1252ToUtf8(t));
        for (std::string l; std::getline(lignes, l);) utf8.push_back(l);
    }
    return utf8;
}

std::string Lire(const std::string& chemin) {
    std::ifstream in(std::string(R2Q_SOURCE_DIR) + "/" + chemin, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The part of a document from the heading that starts with `debut` to the
// next heading of its kind.
std::string Section(const std::string& texte, const std::string& debut, const std::string& suivante) {
    const std::size_t a = texte.find(debut);
    if (a == std::string::npos) return "";
    const std::size_t b = texte.find(suivante, a + debut.size());
    return texte.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// troff's escapes as the reader sees them.
std::string SansTroff(std::string s) {
    s = std::regex_replace(s, std::regex(R"(\\~)"), " ");
    s = std::regex_replace(s, std::regex(R"(\\-)"), "-");
    s = std::regex_replace(s, std::regex(R"(\\%|\\f[IBRP])"), "");
    s = std::regex_replace(s, std::regex(R"(\\e)"), "\\");
    return s;
}

std::string Normal(std::string s) {
    s = std::regex_replace(s, std::regex(R"([ \t\r\n]+)"), " ");
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
    // The man page's place line ends as the command line prints it.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, " :") == 0) s.erase(s.size() - 2);
    return s;
}

// The outer « » quotes, a quote inside a quote kept whole.
std::vector<std::string> Citations(const std::string& texte) {
    const std::string ouvre = "\xC2\xAB", ferme = "\xC2\xBB";
    std::vector<std::string> citations;
    int profondeur = 0;
    std::size_t debut = 0;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte.compare(i, 2, ouvre) == 0) {
            if (profondeur++ == 0) debut = i + 2;
            ++i;
        } else if (texte.compare(i, 2, ferme) == 0 && profondeur > 0) {
            if (--profondeur == 0) citations.push_back(texte.substr(debut, i - debut));
            ++i;
        }
    }
    return citations;
}

// "…" stands for any text; the rest is found in one line, in order.
bool Trouvee(const std::string& citation, const std::vector<std::string>& textes) {
    std::vector<std::string> morceaux;
    const std::string points = "\xE2\x80\xA6";
    for (std::size_t a = 0;;) {
        const std::size_t b = citation.find(points, a);
        morceaux.push_back(Normal(citation.substr(a, b == std::string::npos ? std::string::npos : b - a)));
        if (b == std::string::npos) break;
        a = b + points.size();
    }
    for (const std::string& t : textes) {
        const std::string ligne = Normal(t);
        std::size_t a = 0;
        bool toutes = true;
        for (const std::string& m : morceaux) {
            if (m.empty()) continue;
            const std::size_t b = ligne.find(m, a);
            if (b == std::string::npos) { toutes = false; break; }
            a = b + m.size();
        }
        if (toutes) return true;
    }
    return false;
}

struct Document {
    const char* chemin;
    const char* debut;
    const char* suivante;
    bool troff;
};

const Document kDocuments[] = {
    {"README.md", "## Les messages, et que faire", "\n## ", false},
    {"res/windows/LISEZMOI.txt", "Messages, et que faire", "\nPour installer", false},
    {"res/linux/rivo2quildo-cli.1.in", ".SH DIAGNOSTICS", "\n.SH ", true},
    {"res/linux/rivo2quildo.1.in", ".SH DIAGNOSTICS", "\n.SH ", true},
};

// The section as a reader sees it.
std::string SectionDe(const Document& d) {
    const std::string section = Section(Lire(d.chemin), d.debut, d.suivante);
    return d.troff ? SansTroff(section) : section;
}

TEST(DocsMessages, EveryQuotedMessageIsTheProgramsOwn) {
    const std::vector<std::string> textes = TextesDuProgramme();
    for (const Document& d : kDocuments) {
        SCOPED_TRACE(d.chemin);
        const std::string section = SectionDe(d);
        ASSERT_FALSE(section.empty()) << "no section " << d.debut;
        int vues = 0;
        for (const std::string& c : Citations(section)) {
            // A button's or a character's name is no message.
            if (Normal(c).size() < 12) continue;
            ++vues;
            EXPECT_TRUE(Trouvee(c, textes)) << "\xC2\xAB" << c << "\xC2\xBB is none of the program's texts";
        }
        // The man page's examples, line by line.
        for (std::size_t a = section.find(".EX\n"); a != std::string::npos; a = section.find(".EX\n", a + 1)) {
            std::istringstream lignes(section.substr(a + 4, section.find(".EE", a) - a - 4));
            for (std::string l; std::getline(lignes, l);) {
                ++vues;
                EXPECT_TRUE(Trouvee(l, textes)) << "the example line \"" << l << "\" is none of the program's texts";
            }
        }
        EXPECT_GT(vues, 3) << "the section quotes no message";
    }
}

TEST(DocsMessages, EachDocumentListsTheMessagesAUserMeets) {
    const char* const messages[] = {
        "Acc\xC3\xA8s au fichier refus\xC3\xA9", "Impossible d'ouvrir le fichier", "Indice de liste hors limites",
        "Disque plein", "Erreur E/S 32", "Le fichier pour QUILDO est le fichier extrait de RIVO",
        "Nom de fichier impossible \xC3\xA0 \xC3\xA9" "crire en Windows-1252", "M\xC3\xA9moire insuffisante",
        "Les guillemets manquent autour des codes de niveau"};
    for (const Document& d : kDocuments) {
        if (std::string(d.chemin) == "res/linux/rivo2quildo.1.in") continue;  // the window's few, the rest by reference
        SCOPED_TRACE(d.chemin);
        const std::string section = Normal(SectionDe(d));
        for (const char* m : messages)
            EXPECT_NE(section.find(m), std::string::npos) << m;
    }
}

}  // namespace
