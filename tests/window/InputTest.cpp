// The keyboard and the mouse beyond clicks: Enter on each button, the
// keyboard back on the window after each modal window, the default-button
// look following the focus, and files dropped on the name fields.
#include "WindowFixture.h"

using namespace WindowDriver;
namespace fs = std::filesystem;

namespace {

// From Edit1, where the window starts, as many Tabs as it takes.
void TabTo(TWinControl& control) {
    for (int i = 0; i < 8 && !ReadControl(control).HasFocus; ++i) PressKey(TKey::Tab);
    ASSERT_TRUE(ReadControl(control).HasFocus) << control.Name();
}

// No button but the focused one looks like the default one.
void ExpectDefaultLookOnlyOnFocus() {
    for (TButton* b : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4}) {
        TControlView view = ReadControl(*b);
        if (view.IsDefaultButton) EXPECT_TRUE(view.HasFocus) << b->Name() << " looks default without the focus";
    }
}

}  // namespace

struct EnterCase {
    const char* button;
    TKey key;
    int modals;            // the dialog it opens, cancelled
    const char* notice;    // Label3 afterwards
    bool terminates;
};

TEST_F(WindowTest, EnterOrReturnOnAFocusedButtonClicksIt) {
    const EnterCase cases[] = {
        {"Button1", TKey::Return, 1, "", false},
        {"Button2", TKey::KeypadEnter, 1, "", false},
        {"Button3", TKey::Return, 0, "Indiquer un nom de fichier RV ", false},
        {"Button3", TKey::KeypadEnter, 0, "Indiquer un nom de fichier RV ", false},
        {"Button4", TKey::Return, 0, "", true},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.button);
        TearDown();
        SetUp();
        auto* button = dynamic_cast<TButton*>(Form1->FindComponent(c.button));
        ASSERT_NE(button, nullptr);
        TabTo(*button);
        if (HasFatalFailure()) return;
        TModalReport report = RunWithModals([&] { PressKey(c.key); }, {[](TModal& m) { m.Cancel(); }});
        EXPECT_EQ(report.StepsRun, c.modals);
        EXPECT_EQ(ReadControl(*Form1->Label3).Text, c.notice);
        EXPECT_EQ(Application->Terminated(), c.terminates);
        if (c.modals) {
            EXPECT_TRUE(HasKeyboard(*Form1, button));
        }
        ExpectDefaultLookOnlyOnFocus();
    }
}

TEST_F(WindowTest, EnterInANameFieldDoesNothing) {
    for (TEdit* edit : {Form1->Edit1, Form1->Edit2}) {
        SCOPED_TRACE(edit->Name());
        TabTo(*edit);
        TModalReport report = RunWithModals([] { PressKey(TKey::Return); }, {});
        EXPECT_EQ(report.StepsRun, 0);
        EXPECT_TRUE(report.Unexpected.empty());
        EXPECT_EQ(ReadControl(*Form1->Label3).Text, "");
        EXPECT_FALSE(Application->Terminated());
        ExpectDefaultLookOnlyOnFocus();
    }
}

// Tab to Quitter, then a click on ". . ." and its dialog cancelled: the
// focus is back on ". . .", Quitter no longer looks default, and Enter
// opens the dialog again.
TEST_F(WindowTest, DefaultLookAndEnterFollowTheFocusAfterADialog) {
    TabTo(*Form1->Button4);
    ExpectDefaultLookOnlyOnFocus();
    EXPECT_EQ(ClickWithModals(*Form1->Button2, {[](TModal& m) { m.Cancel(); }}), 1);
    ASSERT_TRUE(HasKeyboard(*Form1, Form1->Button2));
    EXPECT_FALSE(ReadControl(*Form1->Button4).IsDefaultButton);
    ExpectDefaultLookOnlyOnFocus();
    TModalReport report = RunWithModals([] { PressKey(TKey::Return); }, {[](TModal& m) {
                                            EXPECT_TRUE(m.FileDialog().Save);
                                            m.Cancel();
                                        }});
    EXPECT_EQ(report.StepsRun, 1);
    EXPECT_TRUE(report.Unexpected.empty());
}

struct ModalCase {
    const char* label;
    const char* button;
    std::vector<TModalStep> steps;
};

// Each modal window the program opens gives the keyboard back to the window,
// on the button that opened it.
TEST_F(WindowTest, KeyboardComesBackAfterEveryModalWindow) {
    Touch(dir_.Path() / "a.csv");
    Touch(dir_.Path() / "exportrv");
    const AnsiString existing = Name("exportrv");
    const ModalCase cases[] = {
        {"open dialog confirmed", "Button1",
         {[](TModal& m) {
             m.TypeFileName("a.csv");
             m.Confirm();
         }}},
        {"open dialog cancelled", "Button1", {[](TModal& m) { m.Cancel(); }}},
        {"overwrite question answered", "Button2",
         {[&](TModal& m) {
              m.TypeFileName(existing);
              m.Confirm();
          },
          [](TModal& m) { m.Press(TButtonRole::Yes); }}},
        {"error box", "Button3", {[](TModal& m) { m.Press(TButtonRole::Ok); }}},
    };
    for (const ModalCase& c : cases) {
        SCOPED_TRACE(c.label);
        Form1->Edit1->SetText("absent.csv");
        Form1->Edit2->SetText("sortie");
        auto* button = dynamic_cast<TButton*>(Form1->FindComponent(c.button));
        EXPECT_EQ(ClickWithModals(*button, c.steps), static_cast<int>(c.steps.size()));
        EXPECT_TRUE(HasKeyboard(*Form1, button));
        ExpectDefaultLookOnlyOnFocus();
    }
}

// A file dropped from the file manager: its full name in the field, as if
// typed, whatever the field held; nothing else changes.
TEST_F(WindowTest, AFileDroppedOnANameFieldSetsIt) {
    Touch(dir_.Path() / "extraction.csv");
    Touch(dir_.Path() / "autre.csv");
    const AnsiString dropped = FullFileName(Folder(), "extraction.csv");
    for (TEdit* edit : {Form1->Edit1, Form1->Edit2}) {
        SCOPED_TRACE(edit->Name());
        Form1->Edit1->SetText("avant1");
        Form1->Edit2->SetText("avant2");
        TEdit* other = edit == Form1->Edit1 ? Form1->Edit2 : Form1->Edit1;
        const AnsiString otherText = other->Text();
        bool accepted = false;
        TModalReport report = RunWithModals(
            [&] { accepted = DropFiles(*edit, {dropped, FullFileName(Folder(), "autre.csv")}); }, {});
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(report.Unexpected.empty());
        EXPECT_EQ(edit->Text(), dropped);
        EXPECT_EQ(ReadControl(*edit).Text, dropped);
        EXPECT_EQ(other->Text(), otherText);
        EXPECT_EQ(ReadControl(*Form1->Label3).Text, "");
        EXPECT_FALSE(Application->Terminated());
        EXPECT_TRUE(fs::exists(dir_.Path() / "extraction.csv"));
    }
}
