// The file dialogs' properties and their translation into one request.
#include "vcl/Dialogs.h"

#include "vcl/Backend.h"
#include "vcl/Forms.h"

namespace {

// "desc|pattern|desc|pattern": a description left without a pattern is dropped.
std::vector<std::pair<AnsiString, AnsiString>> SplitFilter(const AnsiString& filter) {
    // A trailing bar yields an empty last part: "Text|*.txt|" gives "Text", "*.txt" and "", and
    // the pairing below drops the third. An empty filter never enters the loop and gives no pairs.
    std::vector<AnsiString> parts;
    for (std::size_t start = 0; !filter.empty();) {
        std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
        if (bar == AnsiString::npos) break;
        start = bar + 1;
    }
    std::vector<std::pair<AnsiString, AnsiString>> pairs;
    // Written as i + 1 < size() because size() is unsigned: size() - 1 would wrap round when there
    // are no parts.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

// Climbs the owner chain to the nearest form, so a dialog owned by a component of a form still
// finds that form. Without one the main form serves, and null means the dialog has no owner
// window.
TFormImpl* OwnerWindow(TComponent* owner) {
    for (TComponent* c = owner; c; c = c->Owner())
        if (auto* form = dynamic_cast<TForm*>(c)) return &form->Impl();
    if (Application && Application->MainForm()) return &Application->MainForm()->Impl();
    return nullptr;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TOpenDialog(owner, false) {}

TOpenDialog::TOpenDialog(TComponent* owner, bool save)
    : TComponent(owner), save_(save), impl_(CreateFileDialogImpl()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
    TFileDialogRequest request;
    request.Save = save_;
    request.Options = Options;
    request.Filters = SplitFilter(Filter);
    request.FilterIndex = FilterIndex;
    request.FileName = FileName;
    request.InitialDir = InitialDir;
    request.Title = Title;
    TFileDialogResult result = impl_->Execute(request, OwnerWindow(Owner()));
    // Leaving before the assignments keeps the previous choice intact on cancel.
    if (!result.Confirmed) return false;
    FileName = result.FileName;
    FileNameCharNotInAnsi = result.CharNotInAnsi;
    FilterIndex = result.FilterIndex;
    return true;
}

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner, true) {}
