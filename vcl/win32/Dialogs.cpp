// Win32 backend: the common file dialogs (GetOpenFileNameW/GetSaveFileNameW),
// with the flags the options name and the Explorer style, nothing more.
// Implements: CreateFileDialogImpl.
// Departs: the current folder is set after a confirmed dialog even for a
// name typed whole, which the dialog itself leaves alone.
#include "vcl/Backend.h"
#include "rtl/Encoding.h"

#include <windows.h>
#include <commdlg.h>

namespace {

DWORD FlagsOf(const TOpenOptions& options) {
    DWORD flags = OFN_EXPLORER;
    const struct {
        TOpenOption option;
        DWORD flag;
    } table[] = {
        {ofOverwritePrompt, OFN_OVERWRITEPROMPT}, {ofHideReadOnly, OFN_HIDEREADONLY},
        {ofNoChangeDir, OFN_NOCHANGEDIR},         {ofFileMustExist, OFN_FILEMUSTEXIST},
        {ofEnableSizing, OFN_ENABLESIZING},
    };
    for (const auto& t : table)
        if (options.Contains(t.option)) flags |= t.flag;
    return flags;
}

// "desc\0pattern\0...\0\0", as the dialog takes its filter list.
std::wstring FilterOf(const std::vector<std::pair<AnsiString, AnsiString>>& filters) {
    std::wstring w;
    for (const auto& [description, pattern] : filters) {
        w += Cp1252ToWide(description);
        w += L'\0';
        w += Cp1252ToWide(pattern);
        w += L'\0';
    }
    w += L'\0';
    return w;
}

class TWin32FileDialog : public TFileDialogImpl {
public:
    TFileDialogResult Execute(const TFileDialogRequest& request, TFormImpl* owner) override {
        const std::wstring filter = FilterOf(request.Filters);
        const std::wstring initialDir = Cp1252ToWide(request.InitialDir);
        const std::wstring title = Cp1252ToWide(request.Title);
        std::wstring file = Cp1252ToWide(request.FileName);
        file.resize(32768, L'\0');

        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner ? static_cast<HWND>(owner->Handle()) : nullptr;
        ofn.lpstrFilter = request.Filters.empty() ? nullptr : filter.c_str();
        ofn.nFilterIndex = static_cast<DWORD>(request.FilterIndex);
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
        ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
        ofn.Flags = FlagsOf(request.Options);   // no default extension: none is added

        TFileDialogResult result;
        const BOOL confirmed = request.Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
        if (!confirmed) return result;
        result.Confirmed = true;
        result.FileName = WideToCp1252Lossy(file.c_str());
        result.CharNotInAnsi = WideFirstNotInCp1252(file.c_str());
        result.FilterIndex = ofn.nFilterIndex ? static_cast<int>(ofn.nFilterIndex) : 1;
        // The dialog moves the current folder only while the user browses; a
        // name typed whole must leave it in the chosen file's folder too.
        if (!request.Options.Contains(ofNoChangeDir) && ofn.nFileOffset > 0) {
            std::wstring folder(file.c_str(), ofn.nFileOffset);
            if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
            SetCurrentDirectoryW(folder.c_str());
        }
        return result;
    }
};

}  // namespace

std::unique_ptr<TFileDialogImpl> CreateFileDialogImpl() { return std::make_unique<TWin32FileDialog>(); }
