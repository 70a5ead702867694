// A fresh application with Form1 shown, in a temporary current folder, for
// every window test.
#pragma once

#include "TestSupport.h"
#include "WindowDriver.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// The names the window starts with: Windows' own, or in the home folder
// where "C:\" names no folder.
struct TStartNames {
    AnsiString Output;       // Edit2
    AnsiString SaveName;     // SaveDialog1's FileName
    AnsiString SaveFolder;   // SaveDialog1's InitialDir
};
inline TStartNames StartNames() {
#ifdef _WIN32
    return {"C:\\exportrv.csv", "C:\\exportrv", "C:"};
#else
    return {DansDossierPersonnel("exportrv.csv"), DansDossierPersonnel("exportrv"), DossierPersonnel()};
#endif
}

// What the box says to do after a refused name.
inline const std::string kRenommer =
    "Renommer le fichier ou son dossier sans ce caract\xE8re (dans le gestionnaire de fichiers), ou choisir un "
    "autre nom, puis convertir de nouveau.";

// A file whose bytes do not matter.
inline void Touch(const std::filesystem::path& p) { test::WriteBytes(p, "x\r\n"); }

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WindowDriver::PrepareToolkit(); }

    void SetUp() override {
        formerFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        app_ = std::make_unique<TApplication>();
        Application->Initialize();
        Application->CreateForm(Form1);
        WindowDriver::ShowAndWait(*Form1);
    }

    void TearDown() override {
        app_.reset();
        Form1 = nullptr;
        WindowDriver::ProcessEvents();
        std::filesystem::current_path(formerFolder_);
    }

    // The folder's name as the window shows it (these folders are ASCII).
    AnsiString Folder() const { return dir_.Path().string(); }
    AnsiString Name(const std::string& leaf) const { return dir_.Name(leaf); }

    // Clicks and answers each modal window it opens with the next step;
    // fails the test on any modal window left without a step.
    int ClickWithModals(TButton& button, std::vector<WindowDriver::TModalStep> steps) {
        WindowDriver::TModalReport report =
            WindowDriver::RunWithModals([&] { WindowDriver::Click(button); }, std::move(steps));
        for (const std::string& u : report.Unexpected) ADD_FAILURE() << u;
        return report.StepsRun;
    }

    test::TempDir dir_;

private:
    std::filesystem::path formerFolder_;
    std::unique_ptr<TApplication> app_;
};
