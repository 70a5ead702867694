// What follows a failed run's message, in the window's box and on the
// command line alike; and the refused name's character.
#include "core/UAvis.h"
#include "core/UConversion.h"
#include "rtl/InputEncoding.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using test::Record;
using test::TempDir;
using test::WriteBytes;

// The run's own failure, with the line it stopped at.
std::vector<AnsiString> Details(const TempDir& dir, const std::string& input) {
    WriteBytes(dir.Path() / "pasrivo.csv", input);
    // Filled in by the run through the pointer, and still readable after the throw because it
    // lives outside the try block.
    std::int64_t ligne = 0;
    try {
        ConvertirFichier(dir.Name("pasrivo.csv"), dir.Name("out.csv"), &ligne);
    } catch (...) {
        // Catching everything keeps the error's own type for DetailsEchec. The short name is
        // passed, so the expected texts don't depend on the temporary folder.
        return DetailsEchec(std::current_exception(), "pasrivo.csv", ligne);
    }
    // FAIL() can't be used in a function that returns a value; this records the failure and lets
    // the test go on.
    ADD_FAILURE() << "the run converted";
    return {};
}

TEST(DetailsEchec, AShortRecordIsNamedByFileAndLineTheHeadingBeingLine1) {
    TempDir dir;
    const std::string good = Record("\"CP\"");
    EXPECT_EQ(Details(dir, "heading\r\na;b\r\n"), std::vector<AnsiString>{"pasrivo.csv, ligne 2"});
    // LF, CR and CR LF each end one line: the heading is 1, the two good records are 2 and 3, and
    // the empty record is 4.
    EXPECT_EQ(Details(dir, "heading\n" + good + "\r" + good + "\r\n\r\n"),
              std::vector<AnsiString>{"pasrivo.csv, ligne 4"});
    // A character Windows-1252 lacks: the file and the line the message gives.
    EXPECT_EQ(Details(dir, "heading\n" + good + "\n" + Record("\"CP\"", 16, "\xC5\x81") + "\n"),
              std::vector<AnsiString>{"pasrivo.csv, ligne 3"});
}

TEST(DetailsEchec, TheCodesTheReadmeExplainsGetItsWords) {
    const auto details = [](auto error) { return DetailsEchec(std::make_exception_ptr(error), "in.csv", 7); };
    // The literal is split after \xE9 because the "c" that follows would be read as another
    // hexadecimal digit.
    EXPECT_EQ(details(EInOutError(30)),
              std::vector<AnsiString>{"L'extraction a chang\xE9 pendant sa lecture, ou n'a pas pu \xEAtre lue : "
                                      "rien n'a \xE9t\xE9 \xE9" "crit."});
    EXPECT_EQ(details(EInOutError(32)),
              std::vector<AnsiString>{"Un autre programme tient le fichier ouvert (un tableur, par exemple) : le "
                                      "fermer, puis convertir de nouveau."});
    // Nothing to add to the others: their message says it all.
    for (int code : {2, 5, 29, 101})
        EXPECT_EQ(details(EInOutError(code)), std::vector<AnsiString>{}) << code;
    EXPECT_EQ(details(EFOpenError("in.csv")), std::vector<AnsiString>{});
    // Malformed input, with 0 as its character, gets no detail, unlike the character Windows-1252
    // lacks in the test above.
    EXPECT_EQ(details(EEncodingError("Fichier en UTF-16 mal form\xE9", 3, 0)), std::vector<AnsiString>{});
    EXPECT_EQ(details(Exception(AvisMemeFichier())), std::vector<AnsiString>{});
    EXPECT_EQ(details(std::bad_alloc()), std::vector<AnsiString>{});
    // A thrown value of no exception class must also give an empty list.
    EXPECT_EQ(details(42), std::vector<AnsiString>{});
}

TEST(AvisNomImpossible, NamesTheCharacterByItsCode) {
    const AnsiString debut = "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : ";
    EXPECT_EQ(AvisNomImpossible("Fichier pour QUILDO"), debut + "Fichier pour QUILDO");
    EXPECT_EQ(AvisNomImpossible("Fichier pour QUILDO", U'\x0141'),
              debut + "Fichier pour QUILDO (caract\xE8re U+0141)");
    // Four hexadecimal digits are the least shown, as in 0141; a character beyond U+FFFF takes
    // five.
    EXPECT_EQ(AvisNomImpossible("x", U'\x1F600'), debut + "x (caract\xE8re U+1F600)");
    EXPECT_EQ(AvisMemeFichier(), "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.");
}

}  // namespace
