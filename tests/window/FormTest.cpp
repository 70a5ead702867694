// The window as it starts: texts, places, sizes, fonts, colours, tab order;
// the application title; texts crossing the toolkit's edge.
#include "WindowFixture.h"

#include <algorithm>
#include <set>

#ifndef _WIN32
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#endif

using namespace WindowDriver;

TEST_F(WindowTest, StartsWithItsNamesAndNoNotice) {
    const TStartNames start = StartNames();
    EXPECT_EQ(Form1->Edit1->Text(), "");
    EXPECT_EQ(Form1->Edit2->Text(), start.Output);
    EXPECT_EQ(ReadControl(*Form1->Edit2).Text, start.Output);
    EXPECT_EQ(ReadControl(*Form1->Label3).Text, "");
    EXPECT_EQ(Form1->SaveDialog1->FileName, start.SaveName);
    EXPECT_EQ(Form1->SaveDialog1->InitialDir, start.SaveFolder);
    EXPECT_EQ(Form1->OpenDialog1->FileName, "");
    EXPECT_EQ(Form1->OpenDialog1->InitialDir, "");
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_FALSE(Application->Terminated());
}

#ifndef _WIN32
// The home folder as the start names take it: HOME as it is set, trailing
// slashes or not; the password database's when HOME is relative or unset.
TEST(DossierPersonnel, FromHomeWithOrWithoutItsTrailingSlash) {
    const char* const former = std::getenv("HOME");
    const std::string saved = former ? former : "";
    const passwd* pw = getpwuid(getuid());
    const AnsiString database = pw && pw->pw_dir ? AnsiString(pw->pw_dir) : AnsiString();
    struct Case {
        const char* home;  // nullptr: unset
        AnsiString folder;
        AnsiString output;
    };
    const Case cases[] = {
        {"/tmp/x", "/tmp/x", "/tmp/x/exportrv.csv"},
        {"/tmp/x/", "/tmp/x", "/tmp/x/exportrv.csv"},
        {"/tmp/x//", "/tmp/x", "/tmp/x/exportrv.csv"},
        {"/", "/", "/exportrv.csv"},
        {"//", "/", "/exportrv.csv"},
        {"relative/x", database, database.empty() ? "exportrv.csv" : database + "/exportrv.csv"},
        {nullptr, database, database.empty() ? "exportrv.csv" : database + "/exportrv.csv"},
    };
    for (const Case& c : cases) {
        if (c.home) setenv("HOME", c.home, 1);
        else unsetenv("HOME");
        EXPECT_EQ(DossierPersonnel(), c.folder) << (c.home ? c.home : "(unset)");
        EXPECT_EQ(DansDossierPersonnel("exportrv.csv"), c.output) << (c.home ? c.home : "(unset)");
    }
    if (former) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
}
#endif

TEST_F(WindowTest, WindowFrameTitleAndBackground) {
    TFormView form = ReadForm(*Form1);
    EXPECT_EQ(form.Caption, "Conversion RIVO vers QUILDO");
    EXPECT_EQ(form.FrameLeft, 198);
    EXPECT_EQ(form.FrameTop, 103);
    // The outer size where the platform tells of the frame, else the client
    // area inside an ordinary frame. R2Q_EXPECT_FRAME: a window manager that
    // reports it is running.
    if (std::getenv("R2Q_EXPECT_FRAME")) EXPECT_NE(form.OuterWidth, 0);
    if (form.OuterWidth != 0) {
        EXPECT_EQ(form.OuterWidth, 512);
        EXPECT_EQ(form.OuterHeight, 225);
    } else {
        EXPECT_EQ(form.ClientWidth, 504);
        EXPECT_EQ(form.ClientHeight, 198);
    }
    EXPECT_EQ(form.Background, form.ButtonFace);
    EXPECT_TRUE(form.Sizeable);
    EXPECT_FALSE(form.HasMenu);
    EXPECT_TRUE(form.Visible);
    EXPECT_TRUE(form.HasProgramIcon);
}

// The dpi the run was started for (R2Q_EXPECT_DPI), so that a run meant for
// 144 dpi cannot pass at 96.
TEST_F(WindowTest, DrawsAtTheScreensDpi) {
    const char* expected = std::getenv("R2Q_EXPECT_DPI");
    if (!expected) GTEST_SKIP() << "R2Q_EXPECT_DPI not set";
    EXPECT_EQ(ScreenDpi(*Form1), std::atoi(expected));
}

struct ControlCase {
    const char* name;
    TRect bounds;       // for auto-sized labels only Left and Top count
    bool autoSized;
    const char* text;
    int pixelHeight;
    bool bold;
};

TEST_F(WindowTest, EveryControlHasItsPlaceTextAndFont) {
    const TStartNames start = StartNames();
    const ControlCase cases[] = {
        {"Label1", {32, 24, 0, 0}, true, "Fichier extrait de RIVO :", 13, true},
        {"Label2", {32, 72, 0, 0}, true, "Fichier pour QUILDO :", 13, true},
        {"Label3", {32, 104, 377, 17}, false, "", 13, true},
        {"Edit1", {208, 24, 201, 21}, false, "", 11, false},
        {"Button1", {424, 16, 49, 33}, false, ". . .", 13, true},
        {"Edit2", {216, 72, 201, 21}, false, start.Output.c_str(), 11, false},
        {"Button2", {424, 64, 49, 33}, false, ". . .", 13, true},
        {"Button3", {104, 136, 97, 41}, false, "Convertir", 11, false},
        {"Button4", {240, 136, 97, 41}, false, "Quitter", 11, false},
    };
    std::vector<AnsiString> faces = PinnedFaces();
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces.front(), "MS Sans Serif");
    std::set<AnsiString> familiesUsed;
    // Scaled, a scalable face's hinting may round a height by a pixel.
    const int heightSlack = ScreenDpi(*Form1) == 96 ? 0 : 1;
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* control = dynamic_cast<TControl*>(Form1->FindComponent(c.name));
        ASSERT_NE(control, nullptr);
        TControlView view = ReadControl(*control);
        EXPECT_EQ(view.Text, c.text);
        EXPECT_EQ(view.Bounds.Left, c.bounds.Left);
        EXPECT_EQ(view.Bounds.Top, c.bounds.Top);
        if (c.autoSized) {
            EXPECT_EQ(view.Bounds.Width, view.TextWidth);
            EXPECT_GE(view.Bounds.Height, c.pixelHeight);
            EXPECT_LE(view.Bounds.Height, c.pixelHeight + 6);
        } else {
            EXPECT_EQ(view.Bounds, c.bounds);
        }
        EXPECT_NEAR(view.FontPixelHeight, c.pixelHeight, heightSlack);
        EXPECT_EQ(view.Bold, c.bold);
        EXPECT_NE(std::find(faces.begin(), faces.end(), view.FontFamily), faces.end()) << view.FontFamily;
        familiesUsed.insert(view.FontFamily);
        EXPECT_FALSE(view.IsDefaultButton);
        EXPECT_EQ(view.Text.find('&'), AnsiString::npos);
    }
    EXPECT_EQ(familiesUsed.size(), 1u) << "one face for the whole window";
}

// A screen reader says each name field's label on it.
TEST_F(WindowTest, EachNameFieldIsNamedByItsLabel) {
    EXPECT_EQ(AccessibleName(*Form1->Edit1), "Fichier extrait de RIVO :");
    EXPECT_EQ(AccessibleName(*Form1->Edit2), "Fichier pour QUILDO :");
    EXPECT_EQ(Form1->Label1->FocusControl(), Form1->Edit1);
    EXPECT_EQ(Form1->Label2->FocusControl(), Form1->Edit2);
    EXPECT_EQ(Form1->Label3->FocusControl(), nullptr);
}

// The mouse's user reads what a browse button chooses in its tooltip, the
// words a screen reader says.
TEST_F(WindowTest, EachBrowseButtonTellsWhatItChoosesInItsTooltip) {
    EXPECT_EQ(ToolTip(*Form1->Button1), "Choisir le fichier extrait de RIVO");
    EXPECT_EQ(ToolTip(*Form1->Button2), "Choisir le fichier pour QUILDO");
    EXPECT_EQ(ToolTip(*Form1->Button3), "") << "Convertir says what it does";
}

// The browse buttons keep their caption; a screen reader says what each chooses.
TEST_F(WindowTest, EachBrowseButtonIsNamedByWhatItChooses) {
    EXPECT_EQ(ReadControl(*Form1->Button1).Text, ". . .");
    EXPECT_EQ(ReadControl(*Form1->Button2).Text, ". . .");
    if (const char* reason = ButtonNamesUnreadable()) GTEST_SKIP() << reason;
    EXPECT_EQ(AccessibleName(*Form1->Button1), "Choisir le fichier extrait de RIVO");
    EXPECT_EQ(AccessibleName(*Form1->Button2), "Choisir le fichier pour QUILDO");
    EXPECT_EQ(AccessibleName(*Form1->Button3), "Convertir");
}

TEST_F(WindowTest, LabelsStayLeftOfTheirEditFields) {
    TControlView label1 = ReadControl(*Form1->Label1);
    TControlView label2 = ReadControl(*Form1->Label2);
    EXPECT_LE(label1.Bounds.Left + label1.Bounds.Width, ReadControl(*Form1->Edit1).Bounds.Left);
    EXPECT_LE(label2.Bounds.Left + label2.Bounds.Width, ReadControl(*Form1->Edit2).Bounds.Left);
}

// The notice keeps its 377 px unless its text is wider: it then shows in
// full, up to the client area's edge and no further.
TEST_F(WindowTest, NoticeLineIsRedBoldDoesNotWrapAndShowsItsTextInFull) {
    const int clientWidth = ReadForm(*Form1).ClientWidth;
    for (const char* notice : {"Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO ",
                               "Indiquer un nom de fichier QUILDO ", "Indiquer un nom de fichier RV ", "",
                               "Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO Indiquer un nom "
                               "de fichier RV Indiquer un nom de fichier QUILDO "}) {
        SCOPED_TRACE(notice);
        Form1->Label3->SetCaption(notice);
        TControlView view = ReadControl(*Form1->Label3);
        EXPECT_EQ(view.TextColor, clRed);
        EXPECT_TRUE(view.Bold);
        EXPECT_FALSE(view.WordWrap);
        EXPECT_EQ(view.Bounds.Left, 32);
        EXPECT_EQ(view.Bounds.Top, 104);
        EXPECT_EQ(view.Bounds.Height, 17);
        EXPECT_EQ(view.Bounds.Width, std::max(377, std::min(view.TextWidth, clientWidth - 32)));
    }
    // Both notices at once fit in the window, whatever the face.
    Form1->Label3->SetCaption("Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO ");
    TControlView both = ReadControl(*Form1->Label3);
    EXPECT_GE(both.Bounds.Width, both.TextWidth);
    EXPECT_NE(ReadControl(*Form1->Label1).TextColor, clRed);
}

TEST_F(WindowTest, TabWalksEditButtonEditButtonConvertirQuitter) {
    std::vector<AnsiString> expected{"Edit1", "Button1", "Edit2", "Button2", "Button3", "Button4"};
    EXPECT_EQ(TabChain(*Form1), expected);
    EXPECT_TRUE(ReadControl(*Form1->Edit1).HasFocus);
    for (TLabel* label : {Form1->Label1, Form1->Label2, Form1->Label3})
        EXPECT_FALSE(ReadControl(*label).TakesFocus) << label->Name();
}

TEST_F(WindowTest, WindowsTextsAreWindows1252AtTheEdge) {
    const AnsiString accents = "\xE9l\xE8ves \x80 \xC7" "a";   // élèves € Ça
    Form1->Edit1->SetText(accents);
    EXPECT_EQ(ReadControl(*Form1->Edit1).Text, accents);
    EXPECT_EQ(Form1->Edit1->Text(), accents);

    Form1->Edit2->SetText("");
    TypeText(*Form1->Edit2, "\xE9t\xE9\x80");
    EXPECT_EQ(Form1->Edit2->Text(), "\xE9t\xE9\x80");
}

TEST_F(WindowTest, ApplicationTitleIsTheExecutablesName) {
    EXPECT_EQ(Application->Title(), "Window_tests");
    struct {
        const char* exe;
        const char* title;
    } cases[] = {
        {"rivo2quildo", "Rivo2quildo"},
        {"/usr/local/bin/rivo2quildo", "Rivo2quildo"},
        {"C:\\Program Files\\Rivo\\RIVO2QUILDO.EXE", "Rivo2quildo"},
        {"/opt/conv.v2.bin", "Conv"},
        {"\xE9L\xC8VES.exe", "\xC9l\xE8ves"},
        {"/x/.cache", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.exe), c.title) << c.exe;
}
