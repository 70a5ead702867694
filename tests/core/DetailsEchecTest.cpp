// What follows a failed run's message, in the window's box and on the
// command line alike: where, why, and what to do next; the page's fewer
// lines; and the refused name's character.
#include "core/UAvis.h"
#include "core/UConversion.h"
#include "rtl/InputEncoding.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

namespace {

using test::Record;
using test::TempDir;
using test::WriteBytes;
using Lignes = std::vector<AnsiString>;

// Lower case and without a full stop, because it is dropped into the middle of a sentence, after
// "ou". The two constants below spell the same words out themselves, so a change of wording has to
// be made in all three.
const AnsiString kRefaire = "refaire l'extraction dans RIVO";
// The expected texts are Windows-1252 bytes, not UTF-8: \xAB and \xBB are the two guillemets, one
// byte each. The window's advice points to its first button, the one for the input; the command
// line has no buttons, hence the separate sentence below.
const AnsiString kChoisirRivo =
    "Choisir le fichier extrait de RIVO avec le premier \xAB . . . \xBB, ou refaire l'extraction dans RIVO.";
const AnsiString kDonnerRivo = "Donner le fichier extrait de RIVO, ou refaire l'extraction dans RIVO.";
// Sixteen because the output line takes its last value from field 15, counted from 0.
const AnsiString kIlEnFaut = "il en faut 16 s\xE9par\xE9s par \xAB ; \xBB.";
// Stops just before the line number, so that each case adds its own: "2 n'a que 2 champs, " and
// then kIlEnFaut make one sentence.
const AnsiString kPasRivo = "Ce fichier n'est sans doute pas une extraction RIVO : la ligne ";

// The run's own failure, with the line it stopped at.
Lignes Details(const TempDir& dir, const std::string& input, TFrontal frontal) {
    // The same name is written again at each call, so one folder serves a whole test.
    WriteBytes(dir.Path() / "pasrivo.csv", input);
    std::int64_t ligne = 0;
    try {
        ConvertirFichier(dir.Name("pasrivo.csv"), dir.Name("out.csv"), &ligne);
    } catch (...) {
        // current_exception keeps the exception's own type, which catch (...) alone does not give.
        // The two empty strings are the full names of input and output, so the place is given by
        // the short name, "pasrivo.csv".
        return DetailsEchec(std::current_exception(), {frontal, "pasrivo.csv", "out.csv", "", "", ligne});
    }
    // FAIL() would return without a value, which a function returning a list cannot do. The empty
    // list returned below then fails the caller's comparison too.
    ADD_FAILURE() << "the run converted";
    return {};
}

TEST(DetailsEchec, AShortRecordIsNamedByFileAndLineAndSaysHowFarFromAnExtraction) {
    TempDir dir;
    const std::string good = Record("\"CP\"");
    const struct {
        std::string input;
        // lieu is the first line for all three front ends; pourquoi follows it in the window and
        // on the command line, and the page leaves it out.
        AnsiString lieu, pourquoi;
    } cases[] = {
        {"heading\r\na;b\r\n", "pasrivo.csv, ligne 2", kPasRivo + "2 n'a que 2 champs, " + kIlEnFaut},
        {"heading\r\nabc\r\n", "pasrivo.csv, ligne 2", kPasRivo + "2 n'a qu'un champ, " + kIlEnFaut},
        // Two line ends at the end: an empty line, no field at all.
        {"heading\n" + good + "\r" + good + "\r\n\r\n", "pasrivo.csv, ligne 4", kPasRivo + "4 est vide, " + kIlEnFaut},
        // 16 fields of which the last is empty, the ';' after field 14 kept.
        {"heading\n" + good + "\n" + Record("\"CP\"", 15) + ";\n", "pasrivo.csv, ligne 3",
         kPasRivo + "3 n'a que 15 champs, " + kIlEnFaut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lieu + " " + c.pourquoi);
        // The list is in parentheses because the macro would otherwise take the commas between its
        // braces for argument separators. The one-element list for the page has no comma and needs
        // none.
        EXPECT_EQ(Details(dir, c.input, TFrontal::Fenetre), (Lignes{c.lieu, c.pourquoi, kChoisirRivo}));
        EXPECT_EQ(Details(dir, c.input, TFrontal::LigneDeCommande), (Lignes{c.lieu, c.pourquoi, kDonnerRivo}));
        EXPECT_EQ(Details(dir, c.input, TFrontal::Page), Lignes{c.lieu});
    }
    // A character Windows-1252 lacks: the file and the line the message
    // gives, then what to do.
    const std::string lodz = "heading\n" + good + "\n" + Record("\"CP\"", 16, "\xC5\x81") + "\n";
    // The input holds UTF-8 here, \xC5\x81 being U+0141, while the expected text stays in
    // Windows-1252. The literal is cut after \xE9 because a hex escape takes every hex digit that
    // follows: the d of "diteur" would become part of the number. The other cuts of this kind,
    // before c, d or e, have the same reason.
    const Lignes caractere{"pasrivo.csv, ligne 3",
                           "Remplacer ce caract\xE8re dans l'extraction (un \xE9" "diteur de texte suffit), ou " +
                               kRefaire + ", puis convertir de nouveau."};
    EXPECT_EQ(Details(dir, lodz, TFrontal::Fenetre), caractere);
    EXPECT_EQ(Details(dir, lodz, TFrontal::LigneDeCommande), caractere);
    EXPECT_EQ(Details(dir, lodz, TFrontal::Page), Lignes{"pasrivo.csv, ligne 3"});
}

// Every failure a user can meet, by front end: the full name concerned and
// what to do; the window names its own buttons.
TEST(DetailsEchec, EveryFailureSaysTheNameConcernedAndWhatToDo) {
    // The name exportrv is part of the fixed sentence, not taken from the failed run: the case
    // whose output is C:\Users\x expects the same words.
    const AnsiString autreDossierFenetre =
        "Cliquer sur le second \xAB . . . \xBB, choisir un dossier \xE0 vous (Documents, par exemple), garder le nom "
        "exportrv, cliquer sur Enregistrer, puis sur Convertir.";
    const AnsiString autreDossierCli = "Donner un nom de sortie dans un dossier \xE0 vous (Documents, par exemple).";
    const AnsiString lectureSeule =
        "Ce fichier est en lecture seule, c'est un dossier, ou vous n'avez pas le droit d'\xE9" "crire dans son dossier.";
    // Expected in place of lectureSeule when the refused file lies directly under the drive, as
    // C:\exportrv.csv does. C:\Users\x has a folder between and gets the ordinary text.
    const AnsiString racine =
        "Sur la plupart des ordinateurs d'\xE9" "cole, on n'a pas le droit d'\xE9" "crire directement \xE0 la racine C:\\ "
        ": ce n'est pas une panne.";
    const AnsiString absente = "Ce fichier n'existe pas, vous n'avez pas le droit de le lire, ou un autre programme "
                               "est en train de l'\xE9" "crire.";
    const AnsiString memoire = "Fermer d'autres programmes pour lib\xE9rer de la m\xE9moire, puis convertir de nouveau.";
    const AnsiString ouvert = "Un autre programme tient le fichier ouvert (un tableur, par exemple) : le fermer, puis "
                              "convertir de nouveau.";
    // This failure concerns the input, so no "Fichier pour QUILDO" line is expected before it.
    const AnsiString change = "L'extraction a chang\xE9 pendant sa lecture, ou n'a pas pu \xEAtre lue : rien n'a "
                              "\xE9t\xE9 \xE9" "crit.";
    // The last member is a line number. It is 7 in most of these values, and no expected list
    // shows it: these failures are not tied to a record.
    const TEchec fenetreC{TFrontal::Fenetre, "rivo.csv", "C:\\exportrv.csv", "C:\\Users\\marie\\rivo.csv",
                          "C:\\exportrv.csv", 7};
    // The names as given differ from the full ones here, so the expected lines prove that the full
    // name is the one shown.
    const TEchec fenetre{TFrontal::Fenetre, "rivo.csv", "exportrv", "/home/marie/rivo.csv",
                         "/home/marie/Documents/exportrv", 7};
    const TEchec cli{TFrontal::LigneDeCommande, "rivo.csv", "out.csv", "/srv/rivo.csv", "/srv/out.csv", 7};
    // The input was already given by its full name, so the "Fichier cherché" line would repeat the
    // message and is not expected.
    const TEchec complet{TFrontal::LigneDeCommande, "/srv/rivo.csv", "/srv/out.csv", "/srv/rivo.csv", "/srv/out.csv", 7};
    const TEchec page{TFrontal::Page, "rivo.csv", "exportrv.csv", "", "", 7};
    // Left has to be set before make_exception_ptr, which copies e; a later change would not reach
    // the stored exception.
    const auto laisse = [](int code, TOutputLeft comment) {
        EInOutError e(code);
        e.Left = comment;
        return std::make_exception_ptr(e);
    };
    // This goes between the file's name and the advice for code 29, which stays. On the page it
    // stands alone.
    const AnsiString ajout = "Un autre programme a \xE9" "crit dans le fichier de sortie, ou l'a raccourci, pendant "
                             "l'ajout : il est laiss\xE9 tel quel, rien n'en a \xE9t\xE9 retir\xE9.";
    // With code 5 this takes the place of lectureSeule, and the advice to choose another folder
    // still follows.
    const AnsiString btrfs = "Ce syst\xE8me de fichiers copie ce qu'on y r\xE9\xE9" "crit (btrfs, par exemple) : le "
                             "fichier de sortie ne peut y \xEAtre r\xE9\xE9" "crit en place sans risque de le perdre si "
                             "le disque se remplit. Il n'a pas \xE9t\xE9 touch\xE9.";
    const struct {
        const char* label;
        // An exception_ptr lets one table hold unrelated types, down to a plain int, without
        // throwing them.
        std::exception_ptr erreur;
        TEchec echec;
        // In order: the name concerned, the reason, what to do, each left out where it does not
        // apply. An empty list means that nothing is added to the message.
        Lignes lignes;
    } cases[] = {
        {"C:\\ refused", std::make_exception_ptr(EInOutError(5)), fenetreC,
         {"Fichier pour QUILDO : C:\\exportrv.csv", racine, autreDossierFenetre}},
        {"a folder refused", std::make_exception_ptr(EInOutError(5)), fenetre,
         {"Fichier pour QUILDO : /home/marie/Documents/exportrv", lectureSeule, autreDossierFenetre}},
        {"refused, command line", std::make_exception_ptr(EInOutError(5)), cli,
         {"Fichier pour QUILDO : /srv/out.csv", lectureSeule, autreDossierCli}},
        {"C:\\Users\\x is no root", std::make_exception_ptr(EInOutError(5)),
         {TFrontal::Fenetre, "a", "C:\\Users\\x", "", "", 0},
         {"Fichier pour QUILDO : C:\\Users\\x", lectureSeule, autreDossierFenetre}},
        {"input missing, looked up elsewhere", std::make_exception_ptr(EFOpenError("rivo.csv")), fenetre,
         {"Fichier cherch\xE9 : /home/marie/rivo.csv", absente,
          "Choisir l'extraction avec le premier \xAB . . . \xBB ; si un autre programme l'\xE9" "crit, attendre qu'il "
          "ait fini, puis convertir de nouveau."}},
        {"input missing, full name given", std::make_exception_ptr(EFOpenError("/srv/rivo.csv")), complet,
         {absente, "V\xE9rifier le nom et le dossier de l'extraction ; si un autre programme l'\xE9" "crit, attendre "
                   "qu'il ait fini, puis convertir de nouveau."}},
        {"no such folder", std::make_exception_ptr(EInOutError(3)), fenetre,
         {"Fichier pour QUILDO : /home/marie/Documents/exportrv", "Le dossier de ce fichier n'existe pas.",
          "Choisir un dossier existant avec le second \xAB . . . \xBB, puis convertir de nouveau."}},
        {"no such folder, command line", std::make_exception_ptr(EInOutError(2)), cli,
         {"Fichier pour QUILDO : /srv/out.csv", "Le dossier de ce fichier n'existe pas.",
          "Donner un nom de sortie dans un dossier existant."}},
        {"disk full", std::make_exception_ptr(EInOutError(101)), fenetre,
         {"Fichier pour QUILDO : /home/marie/Documents/exportrv",
          "Lib\xE9rer de la place sur ce disque, ou choisir un autre disque (une cl\xE9 USB, par exemple) avec le "
          "second \xAB . . . \xBB, puis convertir de nouveau."}},
        {"disk full, command line", std::make_exception_ptr(EInOutError(101)), cli,
         {"Fichier pour QUILDO : /srv/out.csv",
          "Lib\xE9rer de la place sur ce disque, ou donner un nom de sortie sur un autre disque."}},
        {"too many files", std::make_exception_ptr(EInOutError(4)), cli,
         {"Fichier pour QUILDO : /srv/out.csv", "Fermer quelques programmes ou fen\xEAtres, puis convertir de nouveau."}},
        {"name too long", std::make_exception_ptr(EInOutError(206)), cli,
         {"Fichier pour QUILDO : /srv/out.csv", "Ce nom est trop long : choisir un nom ou un dossier plus court."}},
        {"held open", std::make_exception_ptr(EInOutError(32)), fenetreC,
         {"Fichier pour QUILDO : C:\\exportrv.csv", ouvert}},
        {"write stopped", std::make_exception_ptr(EInOutError(29)), cli,
         {"Fichier pour QUILDO : /srv/out.csv", "L'\xE9" "criture s'est arr\xEAt\xE9" "e en route (cl\xE9 USB retir\xE9" "e, "
                                                "tube ferm\xE9\x85) : v\xE9rifier la destination, puis convertir de nouveau."}},
        {"another code", std::make_exception_ptr(EInOutError(1784)), cli,
         {"Fichier pour QUILDO : /srv/out.csv", "Convertir de nouveau ; si l'erreur revient, v\xE9rifier le disque ou "
                                                "la cl\xE9 USB, ou choisir un autre dossier."}},
        {"input changed", std::make_exception_ptr(EInOutError(30)), cli,
         {change, "Attendre que le programme qui l'\xE9" "crit ait fini (ou " + kRefaire +
                      "), puis convertir de nouveau."}},
        {"memory", std::make_exception_ptr(std::bad_alloc()), fenetre, {memoire}},
        {"memory, command line", std::make_exception_ptr(std::bad_alloc()), cli, {memoire}},
        // What the output was left as, when not its former content.
        {"append not cut back", laisse(29, TOutputLeft::AppendNotCutBack), cli,
         {"Fichier pour QUILDO : /srv/out.csv", ajout,
          "L'\xE9" "criture s'est arr\xEAt\xE9" "e en route (cl\xE9 USB retir\xE9" "e, tube ferm\xE9\x85) : v\xE9rifier la "
          "destination, puis convertir de nouveau."}},
        {"refused in place", laisse(5, TOutputLeft::NotTouched), cli,
         {"Fichier pour QUILDO : /srv/out.csv", btrfs, autreDossierCli}},
        {"page: append not cut back", laisse(29, TOutputLeft::AppendNotCutBack), page, {ajout}},
        // Their message says it all.
        {"UTF-32", std::make_exception_ptr(EEncodingError("Fichier en UTF-32 : l'enregistrer en UTF-8 ou en Windows-1252", 1, 0)), fenetre, {}},
        {"same file", std::make_exception_ptr(Exception(AvisMemeFichier())), fenetre, {}},
        {"anything", std::make_exception_ptr(42), cli, {}},
        // The page has no folder and its own words for memory.
        {"page: held open", std::make_exception_ptr(EInOutError(32)), page, {ouvert}},
        {"page: changed", std::make_exception_ptr(EInOutError(30)), page, {change}},
        {"page: memory", std::make_exception_ptr(std::bad_alloc()), page, {}},
        {"page: missing", std::make_exception_ptr(EFOpenError("rivo.csv")), page, {}},
        {"page: disk full", std::make_exception_ptr(EInOutError(101)), page, {}},
    };
    // EXPECT rather than ASSERT, so that one wrong text does not hide the cases after it; the
    // label tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(DetailsEchec(c.erreur, c.echec), c.lignes) << c.label;
}

TEST(AvisNomImpossible, NamesTheCharacterByItsCode) {
    const AnsiString debut = "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : ";
    // Without a character the text ends at the name, with no empty parentheses.
    EXPECT_EQ(AvisNomImpossible("Fichier pour QUILDO"), debut + "Fichier pour QUILDO");
    EXPECT_EQ(AvisNomImpossible("Fichier pour QUILDO", U'\x0141'),
              debut + "Fichier pour QUILDO (caract\xE8re U+0141)");
    // The code is written with at least four hex digits and more when needed: 9 is padded to
    // U+0009, while 1F600 keeps its five. The U prefix makes a 32-bit character, wide enough for a
    // code above FFFF.
    EXPECT_EQ(AvisNomImpossible("x", U'\x1F600'), debut + "x (caract\xE8re U+1F600)");
    EXPECT_EQ(CodeCaractere(U'\x09'), "U+0009");
    // The same sentence is expected from ConvertirFichier when input and output are one file, so
    // the two tests must change together.
    EXPECT_EQ(AvisMemeFichier(), "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.");
}

}  // namespace
