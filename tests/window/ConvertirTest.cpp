// Convertir and Quitter: the notices, a real conversion that ends the
// program, failures shown in the error box with the window left open, and
// the ends of the message loop.
#include "WindowFixture.h"

#include "rtl/SysUtils.h"

#include <new>
#include <stdexcept>

using namespace WindowDriver;
namespace fs = std::filesystem;

namespace {

const std::string Heading = "Nom;Champ1;Pr\xE9nom;c3;c4;c5;c6;c7;c8;c9;c10;c11;c12;Naissance;Niveau;Classe\r\n";

// Runs the message loop with first posted into it; false when the loop had
// to be stopped by the watchdog.
bool RunLoopUntilItEnds(std::function<void()> first) {
    auto alive = std::make_shared<bool>(true);
    auto stoppedByWatchdog = std::make_shared<bool>(false);
    PostAfter(0, std::move(first));
    PostAfter(20000, [alive, stoppedByWatchdog] {
        if (!*alive) return;
        *stoppedByWatchdog = true;
        Application->Terminate();
    });
    Application->Run();
    *alive = false;
    return !*stoppedByWatchdog;
}

// A box's text, line by line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

}  // namespace

struct NoticeCase {
    const char* input;
    const char* output;
    const char* notice;
};

TEST_F(WindowTest, ConvertirWithAMissingNameShowsTheNoticeOnly) {
    const NoticeCase cases[] = {
        {"", "", "Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO "},
        {"in.csv", "", "Indiquer un nom de fichier QUILDO "},
        {"", "out", "Indiquer un nom de fichier RV "},
    };
    test::WriteBytes(dir_.Path() / "in.csv", Heading + test::Record("\"CP\"") + "\r\n");
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + c.output);
        Form1->Edit1->SetText(c.input);
        Form1->Edit2->SetText(c.output);
        EXPECT_EQ(ClickWithModals(*Form1->Button3, {}), 0);
        EXPECT_EQ(ReadControl(*Form1->Label3).Text, c.notice);
        EXPECT_EQ(Form1->Edit1->Text(), c.input);
        EXPECT_EQ(Form1->Edit2->Text(), c.output);
        EXPECT_FALSE(Application->Terminated());
        EXPECT_FALSE(fs::exists(dir_.Path() / "out"));
    }
}

TEST_F(WindowTest, ConvertirWithBothNamesConvertsAndEndsTheProgram) {
    test::WriteBytes(dir_.Path() / "extraction.csv",
                     Heading + test::Record("\"CP\"") + "\r\n" + test::Record("\"CE1\"", 17, "x") + "\r\n");
    Form1->Label3->SetCaption("Indiquer un nom de fichier RV ");
    Form1->Edit1->SetText(Name("extraction.csv"));
    Form1->Edit2->SetText(Name("exportrv"));

    EXPECT_EQ(ClickWithModals(*Form1->Button3, {}), 0) << "no message on success";

    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(ReadControl(*Form1->Label3).Text, "");
    EXPECT_EQ(test::ReadBytes(dir_.Path() / "exportrv"),
              "f0,f2,\"Cours pr\xE9paratoire\",f13,f15\r\n"
              "xf0,xf2,\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9" "e\",xf13,xf15\r\n");
}

struct FailureCase {
    const char* label;
    std::string input;      // file content, or nothing for a missing file
    bool inputExists;
    const char* inputName;
    std::string boxText;    // with its full stop, or without
};

TEST_F(WindowTest, FailingConversionShowsTheErrorBoxAndKeepsTheWindow) {
    const std::string choisirRivo =
        "Choisir le fichier extrait de RIVO avec le premier \xAB . . . \xBB, ou refaire l'extraction dans RIVO.";
    const std::string absent =
        "\nCe fichier n'existe pas, vous n'avez pas le droit de le lire, ou un autre programme est en train de l'\xE9"
        "crire.\nChoisir l'extraction avec le premier \xAB . . . \xBB ; si un autre programme l'\xE9" "crit, attendre "
        "qu'il ait fini, puis convertir de nouveau.";
    const FailureCase cases[] = {
        // The message as the box shows it alone, then the full name looked
        // up (the current folder is the test's) and what to do.
        {"missing input", "", false, "absent.csv",
         "Impossible d'ouvrir le fichier absent.csv.\nFichier cherch\xE9 : " + Name("absent.csv") + absent},
        // The record's file and line (the heading is line 1) on a line of
        // their own, why this is no extraction, what to do.
        {"too few fields", Heading + test::Record("\"CP\"") + "\r\n" + test::Record("\"CP\"", 15) + "\r\n", true,
         "court.csv",
         "Indice de liste hors limites (15)\ncourt.csv, ligne 3\nCe fichier n'est sans doute pas une extraction RIVO : "
         "la ligne 3 n'a que 15 champs, il en faut 16 s\xE9par\xE9s par \xAB ; \xBB.\n" + choisirRivo},
        {"first record short", Heading + "a;b\r\n" + test::Record("\"CP\""), true, "pasrivo.csv",
         "Indice de liste hors limites (2)\npasrivo.csv, ligne 2\nCe fichier n'est sans doute pas une extraction RIVO : "
         "la ligne 2 n'a que 2 champs, il en faut 16 s\xE9par\xE9s par \xAB ; \xBB.\n" + choisirRivo},
        // A name of spaces is a name: it reaches the conversion as it is.
        {"name of spaces", "", false, "  ", "Impossible d'ouvrir le fichier   \nFichier cherch\xE9 : " + Name("  ") + absent},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.inputExists) test::WriteBytes(dir_.Path() / c.inputName, c.input);
        Form1->Label3->SetCaption("Indiquer un nom de fichier QUILDO ");
        Form1->Edit1->SetText(c.inputName);
        Form1->Edit2->SetText("sortie");

        TMessageBoxView box;
        int steps = ClickWithModals(*Form1->Button3, {[&](TModal& m) {
                                        box = m.MessageBox();
                                        m.Press(TButtonRole::Ok);
                                    }});

        EXPECT_EQ(steps, 1);
        EXPECT_EQ(box.Title, Application->Title());
        EXPECT_EQ(box.Title, "Window_tests");
        EXPECT_EQ(box.Text, c.boxText);
        EXPECT_EQ(box.Icon, TIcon::Stop);
        EXPECT_EQ(box.Buttons, std::vector<TButtonRole>{TButtonRole::Ok});
        EXPECT_FALSE(Application->Terminated());
        EXPECT_TRUE(ReadForm(*Form1).Visible);
        EXPECT_EQ(ReadControl(*Form1->Label3).Text, "");
        EXPECT_EQ(Form1->Edit1->Text(), c.inputName);
        EXPECT_EQ(Form1->Edit2->Text(), "sortie");
    }
}

// An output the system refuses (here a folder): the box names the file in
// full, says why it may be and what to do with the window's own buttons.
TEST_F(WindowTest, ARefusedOutputIsNamedInFullWithTheNextStep) {
    test::WriteBytes(dir_.Path() / "extraction.csv", Heading + test::Record("\"CP\"") + "\r\n");
    fs::create_directory(dir_.Path() / "dossier");
    Form1->Edit1->SetText("extraction.csv");
    Form1->Edit2->SetText("dossier");
    TMessageBoxView box;
    EXPECT_EQ(ClickWithModals(*Form1->Button3, {[&](TModal& m) {
                                  box = m.MessageBox();
                                  m.Press(TButtonRole::Ok);
                              }}),
              1);
    EXPECT_EQ(Lines(box.Text),
              (std::vector<std::string>{
                  "Acc\xE8s au fichier refus\xE9.", "Fichier pour QUILDO : " + Name("dossier"),
                  "Ce fichier est en lecture seule, c'est un dossier, ou vous n'avez pas le droit d'\xE9" "crire dans son "
                  "dossier.",
                  "Cliquer sur le second \xAB . . . \xBB, choisir un dossier \xE0 vous (Documents, par exemple), garder "
                  "le nom exportrv, cliquer sur Enregistrer, puis sur Convertir."}));
    EXPECT_EQ(box.Icon, TIcon::Stop);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(fs::is_directory(dir_.Path() / "dossier"));
}

#ifdef _WIN32
// The first conversion on a school computer: the default output at the root
// of C:, refused (here a folder of that name is); the box says it plainly
// and names the second browse button.
TEST_F(WindowTest, AnOutputRefusedAtTheRootOfCIsSaidPlainly) {
    test::WriteBytes(dir_.Path() / "extraction.csv", Heading + test::Record("\"CP\"") + "\r\n");
    const std::string racine = "C:\\r2q-racine-window.csv";
    fs::create_directory(racine);
    Form1->Edit1->SetText("extraction.csv");
    Form1->Edit2->SetText(racine);
    TMessageBoxView box;
    ClickWithModals(*Form1->Button3, {[&](TModal& m) {
                        box = m.MessageBox();
                        m.Press(TButtonRole::Ok);
                    }});
    fs::remove(racine);
    EXPECT_EQ(Lines(box.Text),
              (std::vector<std::string>{
                  "Acc\xE8s au fichier refus\xE9.", "Fichier pour QUILDO : " + racine,
                  "Sur la plupart des ordinateurs d'\xE9" "cole, on n'a pas le droit d'\xE9" "crire directement \xE0 la "
                  "racine C:\\ : ce n'est pas une panne.",
                  "Cliquer sur le second \xAB . . . \xBB, choisir un dossier \xE0 vous (Documents, par exemple), garder "
                  "le nom exportrv, cliquer sur Enregistrer, puis sur Convertir."}));
}
#endif

// Any exception a handler lets out reaches the box, with the command line's
// text; std::exception gives its what().
TEST_F(WindowTest, ErrorsOfAnyHandlerReachTheErrorBox) {
    struct {
        std::function<void()> raise;
        const char* text;
    } cases[] = {
        {[] { throw Exception("Disque plein"); }, "Disque plein."},
        {[] { throw EStringListError(3); }, "Indice de liste hors limites (3)"},
        {[] { throw std::runtime_error("plain"); }, "plain."},
        {[] { throw std::bad_alloc(); }, "M\xE9moire insuffisante."},
        {[] { throw 42; }, "Erreur inconnue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* button = new TButton(Form1);
        button->SetBounds(0, 0, 10, 10);
        button->OnClick = [&](TObject*) { c.raise(); };
        TMessageBoxView box;
        ClickWithModals(*button, {[&](TModal& m) {
                            box = m.MessageBox();
                            m.Press(TButtonRole::Ok);
                        }});
        EXPECT_EQ(box.Text, c.text);
        EXPECT_EQ(box.Icon, TIcon::Stop);
        delete button;
    }
}

TEST_F(WindowTest, MessageLoopGoesOnAfterTheErrorBox) {
    Form1->Edit1->SetText("absent.csv");
    Form1->Edit2->SetText("sortie");
    TModalReport report = RunWithModals(
        [&] { EXPECT_TRUE(RunLoopUntilItEnds([] { Click(*Form1->Button3); })); },
        {[](TModal& m) {
            m.Press(TButtonRole::Ok);
            // Still handling clicks after the box: Quitter ends the loop.
            PostAfter(50, [] { Click(*Form1->Button4); });
        }});
    EXPECT_EQ(report.StepsRun, 1);
    EXPECT_TRUE(report.Unexpected.empty());
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(WindowTest, QuitterAndClosingEndTheProgramWithoutConverting) {
    struct {
        const char* label;
        std::function<void()> end;
    } cases[] = {
        {"Quitter", [] { Click(*Form1->Button4); }},
        {"close button", [] { CloseWindow(*Form1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        test::WriteBytes(dir_.Path() / "extraction.csv", Heading + test::Record("\"CP\"") + "\r\n");
        Form1->Edit1->SetText(Name("extraction.csv"));
        Form1->Edit2->SetText(Name("exportrv"));
        EXPECT_TRUE(RunLoopUntilItEnds(c.end));
        EXPECT_TRUE(Application->Terminated());
        EXPECT_FALSE(fs::exists(dir_.Path() / "exportrv"));
    }
}

// A name typed with a letter Windows-1252 lacks would reach the system with
// '?' in its place: Convertir refuses it, naming the field and, on a line of
// its own, the first such character, and writes nothing.
TEST_F(WindowTest, ConvertirRefusesANameWindows1252CannotHold) {
    test::WriteBytes(dir_.Path() / "extraction.csv", Heading + test::Record("\"CP\"") + "\r\n");
    struct {
        TEdit* typed;
        TEdit* other;
        AnsiString otherName;
        std::u16string text;
        std::string box;
    } cases[] = {
        {Form1->Edit2, Form1->Edit1, Name("extraction.csv"), u"sortie \u0141\u00F3d\u017A.csv",
         "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : Fichier pour QUILDO\n(caract\xE8re U+0141)\n" + kRenommer},
        {Form1->Edit1, Form1->Edit2, Name("exportrv"), u"sortie \u0141\u00F3d\u017A.csv",
         "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : Fichier extrait de RIVO\n(caract\xE8re U+0141)\n" + kRenommer},
        // Beyond 16 bits: the pair of surrogates is one character.
        {Form1->Edit1, Form1->Edit2, Name("exportrv"), u"\u00E9t\U0001F600\u0141.csv",
         "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : Fichier extrait de RIVO\n(caract\xE8re U+1F600)\n" + kRenommer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        c.other->SetText(c.otherName);
        c.typed->SetText("");
        TypeUnicodeText(*c.typed, c.text);
        TMessageBoxView box;
        int steps = ClickWithModals(*Form1->Button3, {[&](TModal& m) {
                                        box = m.MessageBox();
                                        m.Press(TButtonRole::Ok);
                                    }});
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(box.Text, c.box);
        EXPECT_EQ(box.Icon, TIcon::Stop);
        EXPECT_FALSE(Application->Terminated());
        EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"extraction.csv"}) << "nothing written, no '?' name made";
    }
}

// Records left without a level (here every code lost its quotes, as a
// spreadsheet saving the file does) are told once the file is written, in an
// information box with the command line's warning; OK ends the program. A
// clean run has no box (ConvertirWithBothNamesConvertsAndEndsTheProgram).
TEST_F(WindowTest, ConvertirWarnsOfRecordsWithoutALevelBeforeEnding) {
    test::WriteBytes(dir_.Path() / "tableur.csv", Heading + test::Record("CP") + "\r\n" + test::Record("CE1") + "\r\n" +
                                                     test::Record("CP") + "\r\n");
    Form1->Edit1->SetText(Name("tableur.csv"));
    Form1->Edit2->SetText(Name("exportrv"));

    TMessageBoxView box;
    std::string writtenBeforeOk;
    int steps = ClickWithModals(*Form1->Button3, {[&](TModal& m) {
                                    box = m.MessageBox();
                                    writtenBeforeOk = test::ReadBytes(dir_.Path() / "exportrv");
                                    EXPECT_FALSE(Application->Terminated()) << "ends only once the box is dismissed";
                                    m.Press(TButtonRole::Ok);
                                }});

    EXPECT_EQ(steps, 1);
    EXPECT_EQ(box.Title, Application->Title());
    EXPECT_EQ(box.Icon, TIcon::Information);
    EXPECT_EQ(box.Buttons, std::vector<TButtonRole>{TButtonRole::Ok});
    // The file is written, how many lack a level, why, what to do; the
    // bare table codes are not called unknown.
    EXPECT_EQ(Lines(box.Text),
              (std::vector<std::string>{
                  "Attention : le fichier pour QUILDO a \xE9t\xE9 \xE9" "crit, mais 3 \xE9l\xE8ve(s) sur 3 n'y ont pas de "
                  "niveau.",
                  "Les guillemets manquent autour des codes de niveau (CP au lieu de \"CP\") : le fichier a sans doute "
                  "\xE9t\xE9 ouvert puis enregistr\xE9 par un tableur.",
                  "Codes de niveau sans leurs guillemets : CP (2), CE1 (1)",
                  "\xC0 faire : refaire l'extraction dans RIVO et convertir le fichier tel que RIVO l'a produit, sans "
                  "l'ouvrir dans un tableur."}));
    EXPECT_EQ(writtenBeforeOk, "f0,f2,,f13,f15\r\nf0,f2,,f13,f15\r\nf0,f2,,f13,f15\r\n");
    EXPECT_TRUE(Application->Terminated());
}

// The two names are one file: the run stops before anything is written, in
// the error box, and the extraction keeps its bytes.
TEST_F(WindowTest, ConvertirRefusesTheExtractionAsItsOwnOutput) {
    const std::string extraction = Heading + test::Record("\"CP\"") + "\r\n";
    test::WriteBytes(dir_.Path() / "extraction.csv", extraction);
    struct {
        const char* label;
        AnsiString output;
        std::function<void()> make;
    } cases[] = {
        {"the same name", Name("extraction.csv"), [] {}},
#ifdef _WIN32
        {".\\name", ".\\extraction.csv", [] {}},
#else
        {"./name", "./extraction.csv", [] {}},
        {"a hard link", Name("lien-dur.csv"), [&] { fs::create_hard_link(dir_.Path() / "extraction.csv", dir_.Path() / "lien-dur.csv"); }},
        {"a symbolic link", Name("lien.csv"), [&] { fs::create_symlink("extraction.csv", dir_.Path() / "lien.csv"); }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.make();
        const std::vector<std::string> entries = dir_.Entries();
        Form1->Edit1->SetText(Name("extraction.csv"));
        Form1->Edit2->SetText(c.output);

        TMessageBoxView box;
        int steps = ClickWithModals(*Form1->Button3, {[&](TModal& m) {
                                        box = m.MessageBox();
                                        m.Press(TButtonRole::Ok);
                                    }});

        EXPECT_EQ(steps, 1);
        EXPECT_EQ(box.Text, "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.");
        EXPECT_EQ(box.Icon, TIcon::Stop);
        EXPECT_FALSE(Application->Terminated());
        EXPECT_EQ(test::ReadBytes(dir_.Path() / "extraction.csv"), extraction);
        EXPECT_EQ(dir_.Entries(), entries) << "nothing made beside";
    }
}
