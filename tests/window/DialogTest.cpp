// The two ". . ." buttons driving the real file dialogs: what they show and
// list, confirming, cancelling, refusing a missing file, the overwrite
// question, and a second opening starting from the first choice.
#include "WindowFixture.h"

using namespace WindowDriver;
namespace fs = std::filesystem;

TEST_F(WindowTest, OpenDialogShowsCsvFilesAndPutsTheFullNameInEdit1) {
    // Each name tests the filter in a different way: "notes.txt" has another extension, "exportrv"
    // has none, and "csv" has the letters without the dot, so matching on the ending "csv" alone
    // would wrongly let it through. The folder made next must not turn up among the files either.
    for (const char* f : {"a.csv", "b.csv", "notes.txt", "exportrv", "csv"}) Touch(dir_.Path() / f);
    fs::create_directory(dir_.Path() / "dossier");

    TFileDialogView view;
    std::vector<AnsiString> listed;
    // The step runs while the dialog is on screen, so it copies what it needs into view and
    // listed, and the checks follow once the click has returned. The count returned is the number
    // of modal windows met, so an unexpected extra box or a dialog that never opened shows up in
    // it.
    int steps = ClickWithModals(*Form1->Button1, {[&](TModal& m) {
                                    view = m.FileDialog();
                                    listed = m.ListedFiles();
                                    m.TypeFileName("b.csv");
                                    EXPECT_TRUE(m.Confirm());
                                }});

    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(view.Save);
    EXPECT_EQ(view.FilterNames, std::vector<AnsiString>{"Extraction RIVO (*.csv)"});
    // The same filter is counted from 0 here and from 1 in FilterIndex below, so 0 and 1 both mean
    // the first one.
    EXPECT_EQ(view.FilterShown, 0);
    EXPECT_EQ(view.Folder, FullFileName(Folder(), "."));
    EXPECT_EQ(view.NameText, "");
    if (DialogsInFrench()) {
        EXPECT_EQ(view.AcceptText, "Ouvrir");
        EXPECT_EQ(view.CancelText, "Annuler");
    }
    // Comparing vectors also fixes the order: a.csv has to come before b.csv.
    EXPECT_EQ(listed, (std::vector<AnsiString>{"a.csv", "b.csv"}));
    EXPECT_EQ(Form1->Edit1->Text(), FullFileName(Folder(), "b.csv"));
    EXPECT_EQ(Form1->OpenDialog1->FilterIndex, 1);
}

TEST_F(WindowTest, OpenDialogRefusesAMissingFile) {
    Form1->Edit1->SetText("avant");
    // Starts as true so that the check below fails if the step never runs, rather than passing on
    // an untouched value.
    bool confirmed = true;
    int steps = ClickWithModals(*Form1->Button1, {[&](TModal& m) {
                                    m.TypeFileName("absent.csv");
                                    // A false result means the dialog did not take the name and is
                                    // still open, which is why the same step has to cancel it
                                    // before the click can return.
                                    confirmed = m.Confirm();
                                    m.Cancel();
                                }});
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(Form1->Edit1->Text(), "avant");
}

TEST_F(WindowTest, CancellingEitherDialogChangesNothing) {
    // The file exists, so the open dialog would have accepted the name typed: if the field stays
    // the same, that is due to the cancelling and not to a refusal.
    Touch(dir_.Path() / "a.csv");
    Form1->Edit1->SetText("avant");
    for (TButton* button : {Form1->Button1, Form1->Button2}) {
        SCOPED_TRACE(button->Name());
        int steps = ClickWithModals(*button, {[](TModal& m) {
                                        m.TypeFileName("a.csv");
                                        m.Cancel();
                                    }});
        EXPECT_EQ(steps, 1);
        // Both fields are checked on each pass, so a button that wrote into the other one's field
        // would be caught too.
        EXPECT_EQ(Form1->Edit1->Text(), "avant");
        EXPECT_EQ(Form1->Edit2->Text(), StartNames().Output);
        EXPECT_EQ(ReadControl(*Form1->Label3).Text, "");
    }
    // The dialogs' own FileName must also forget the abandoned name, since a later opening starts
    // from it.
    EXPECT_EQ(Form1->OpenDialog1->FileName, "");
    EXPECT_EQ(Form1->SaveDialog1->FileName, StartNames().SaveName);
}

TEST_F(WindowTest, SaveDialogListsOnlyExportrvAndKeepsItsInitialChoice) {
    // Windows opens C:\ with exportrv in the name box; Linux the home folder.
    const TStartNames start = StartNames();
    TFileDialogView view;
    int steps = ClickWithModals(*Form1->Button2, {[&](TModal& m) {
                                    view = m.FileDialog();
                                    // Nothing is typed, so this accepts the name the dialog
                                    // proposed. The single step expected below relies on the start
                                    // folder holding no exportrv yet; an existing one would bring
                                    // up the overwrite question as a second modal.
                                    EXPECT_TRUE(m.Confirm());
                                }});

    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(view.Save);
    if (DialogsInFrench()) {
        EXPECT_EQ(view.AcceptText, "Enregistrer");
        EXPECT_EQ(view.CancelText, "Annuler");
    }
    EXPECT_EQ(view.FilterNames, std::vector<AnsiString>{"Fichier QUILDO (exportrv)"});
    EXPECT_EQ(view.Folder, FullFileName(start.SaveFolder, "."));
    EXPECT_EQ(view.NameText, "exportrv");
    EXPECT_EQ(Form1->Edit2->Text(), FullFileName(start.SaveFolder, "exportrv"));
    EXPECT_EQ(Form1->Edit2->Text(), start.SaveName);

    // The bare pattern lists files of exactly that name, in a folder of ours.
    for (const char* f : {"exportrv", "exportrv.csv", "a.csv", "autre"}) Touch(dir_.Path() / f);
    // The choice confirmed above is still in FileName and carries its own folder. It is emptied so
    // that InitialDir decides where the dialog opens.
    Form1->SaveDialog1->FileName = "";
    Form1->SaveDialog1->InitialDir = Folder();
    std::vector<AnsiString> listed;
    ClickWithModals(*Form1->Button2, {[&](TModal& m) {
                        listed = m.ListedFiles();
                        m.Cancel();
                    }});
    // "exportrv.csv" begins with the same letters and is still left out, so the pattern is not
    // treated as a prefix.
    EXPECT_EQ(listed, std::vector<AnsiString>{"exportrv"});
}

TEST_F(WindowTest, SaveDialogTakesANewNameAsTyped) {
    ClickWithModals(*Form1->Button2, {[this](TModal& m) {
                        m.TypeFileName(Name("nouveau"));
                        EXPECT_TRUE(m.Confirm());
                    }});
    EXPECT_EQ(Form1->Edit2->Text(), FullFileName(Folder(), "nouveau"));
    // Confirming only fills the field; the file itself is not created.
    EXPECT_FALSE(fs::exists(dir_.Path() / "nouveau"));
}

TEST_F(WindowTest, SaveDialogAsksBeforeChoosingAnExistingFile) {
    Touch(dir_.Path() / "exportrv");

    // No: back in the dialog, which is then cancelled.
    TMessageBoxView question;
    int steps = ClickWithModals(*Form1->Button2, {
                                    [this](TModal& m) {
                                        m.TypeFileName(Name("exportrv"));
                                        // The result is not checked here, because the overwrite
                                        // question comes up before the dialog can close.
                                        m.Confirm();
                                    },
                                    [&](TModal& m) {
                                        question = m.MessageBox();
                                        m.Press(TButtonRole::No);
                                    },
                                    [](TModal& m) {
                                        EXPECT_TRUE(m.IsFileDialog());
                                        m.Cancel();
                                    },
                                });
    EXPECT_EQ(steps, 3);
    // The question's wording is the platform's own (Wine's names no file).
    EXPECT_FALSE(question.Text.empty());
    if (DialogsInFrench()) EXPECT_NE(question.Text.find("existe d\xE9j\xE0"), AnsiString::npos) << question.Text;
    // The order counts as well: Yes, then No, with no third button.
    EXPECT_EQ(question.Buttons, (std::vector<TButtonRole>{TButtonRole::Yes, TButtonRole::No}));
    EXPECT_EQ(Form1->Edit2->Text(), StartNames().Output);

    // Yes: chosen.
    steps = ClickWithModals(*Form1->Button2, {
                                [this](TModal& m) {
                                    m.TypeFileName(Name("exportrv"));
                                    m.Confirm();
                                },
                                [](TModal& m) { m.Press(TButtonRole::Yes); },
                            });
    // Two modals and not three: after Yes the file dialog closes without coming back.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(Form1->Edit2->Text(), FullFileName(Folder(), "exportrv"));
    EXPECT_EQ(test::ReadBytes(dir_.Path() / "exportrv"), "x\r\n") << "choosing writes nothing";
}

TEST_F(WindowTest, SecondOpeningStartsFromTheFirstChoiceWhoseFolderBecomesCurrent) {
    fs::create_directory(dir_.Path() / "sous");
    Touch(dir_.Path() / "sous" / "eleves.csv");
    const AnsiString sous = Name("sous");

    ClickWithModals(*Form1->Button1, {[&](TModal& m) {
                        m.TypeFileName(FullFileName(sous, "eleves.csv"));
                        EXPECT_TRUE(m.Confirm());
                    }});
    EXPECT_EQ(Form1->Edit1->Text(), FullFileName(sous, "eleves.csv"));
    // Confirming moves the process's current folder, so relative names used afterwards resolve in
    // "sous".
    EXPECT_EQ(fs::current_path(), dir_.Path() / "sous");

    TFileDialogView again;
    // Nothing is typed this time: the step only reads what the dialog proposes by itself, the
    // folder and the bare name separately.
    ClickWithModals(*Form1->Button1, {[&](TModal& m) {
                        again = m.FileDialog();
                        m.Cancel();
                    }});
    EXPECT_EQ(again.Folder, FullFileName(sous, "."));
    EXPECT_EQ(again.NameText, "eleves.csv");
}

// A dialog choice Windows-1252 cannot hold is refused in the error box,
// which names the character, and the field keeps its former text.
TEST_F(WindowTest, DialogChoiceWindows1252CannotHoldIsRefused) {
    const std::u16string lodz = u"\u0141\u00F3d\u017A.csv";
    Touch(dir_.Path() / lodz);
    // In the expected texts the literal is split after \xE9 because a hex escape takes in every
    // hex digit that follows, and the "c" of "crire" is one.
    struct {
        TButton* button;
        TEdit* edit;
        std::string box;
    } cases[] = {
        {Form1->Button1, Form1->Edit1,
         "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : Fichier extrait de RIVO\n"
         "(caract\xE8re U+0141)\n" + kRenommer},
        {Form1->Button2, Form1->Edit2,
         "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : Fichier pour QUILDO\n"
         "(caract\xE8re U+0141)\n" + kRenommer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        c.edit->SetText("avant");
        TMessageBoxView box;
        int steps = ClickWithModals(*c.button, {[&](TModal& m) {
                                                    // The open dialog gets the name of the file created
                                                    // above, since it would refuse a missing one. The
                                                    // save dialog gets a name that does not exist, so no
                                                    // overwrite question adds a step.
                                                    m.TypeUnicodeFileName(c.button == Form1->Button1 ? lodz : u"\u0141\u00F3d\u017A");
                                                    // The dialog itself accepts the name; the refusal
                                                    // comes afterwards, in the message box handled by
                                                    // the second step.
                                                    EXPECT_TRUE(m.Confirm());
                                                },
                                                [&](TModal& m) {
                                                    box = m.MessageBox();
                                                    m.Press(TButtonRole::Ok);
                                                }});
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(box.Text, c.box);
        EXPECT_EQ(box.Icon, TIcon::Stop);
        EXPECT_EQ(c.edit->Text(), "avant");
    }
}

// After a dialog has moved the current folder, a bare name typed in a field
// is looked up there: the box says the full name it looked for.
TEST_F(WindowTest, ABareNameAfterADialogIsNamedInFullWhereItWasLookedFor) {
    fs::create_directory(dir_.Path() / "sous");
    Touch(dir_.Path() / "sous" / "eleves.csv");
    const AnsiString sous = Name("sous");
    // This opening serves only to make "sous" the current folder; the name it leaves in Edit1 is
    // replaced just below.
    ClickWithModals(*Form1->Button1, {[&](TModal& m) {
                        m.TypeFileName(FullFileName(sous, "eleves.csv"));
                        EXPECT_TRUE(m.Confirm());
                    }});
    Form1->Edit1->SetText("absent.csv");
    // The output is given in full, so the current folder matters only for the input name.
    Form1->Edit2->SetText(Name("exportrv"));
    TMessageBoxView box;
    EXPECT_EQ(ClickWithModals(*Form1->Button3, {[&](TModal& m) {
                                  box = m.MessageBox();
                                  m.Press(TButtonRole::Ok);
                              }}),
              1);
    const std::string debut = "Impossible d'ouvrir le fichier absent.csv.\nFichier cherch\xE9 : " +
                              FullFileName(sous, "absent.csv") + "\n";
    // Only the opening of the message is compared, up to the length of debut; the whole text is
    // printed if it differs.
    EXPECT_EQ(box.Text.substr(0, debut.size()), debut) << box.Text;
    // An input that cannot be opened must leave no output file behind.
    EXPECT_FALSE(fs::exists(dir_.Path() / "exportrv"));
}
