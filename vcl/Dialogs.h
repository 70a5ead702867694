// The file-open and file-save dialogs: their properties are read when they
// are shown, and kept afterwards, so a second Execute starts from the last choice.
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Controls.h"
#include "vcl/Types.h"

#include <memory>

class TFileDialogImpl;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;

    // Shows the dialog, modal to the active form. True when the user
    // confirmed: FileName then holds the chosen file's full name and
    // FilterIndex the filter in use. On cancel nothing changes.
    bool Execute();

    TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
    AnsiString Filter;       // "description|pattern|description|pattern..."; patterns joined by ';'
    int FilterIndex = 1;     // 1-based
    AnsiString FileName;
    // The first character of the last confirmed choice that Windows-1252
    // lacks (FileName then has '?' in its place); 0 when the name fits.
    char32_t FileNameCharNotInAnsi = 0;
    AnsiString InitialDir;
    AnsiString Title;        // empty: the platform's own title

protected:
    TOpenDialog(TComponent* owner, bool save);

private:
    bool save_;
    std::unique_ptr<TFileDialogImpl> impl_;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner);
};
