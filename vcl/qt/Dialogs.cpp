// Qt backend: the file dialogs, always Qt's own widget dialog, so that the
// filters, the overwrite question and the refusal of missing files behave
// the same on every desktop.
// Implements: CreateFileDialogImpl.
// Departs: a pattern's ';' becomes Qt's ' ', and the dialog opens in the
// last choice's folder before the initial one.
#include "vcl/Backend.h"
#include "vcl/qt/Modal.h"
#include "vcl/qt/Text.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Qt reads the patterns from the parentheses ending a filter's text, space
// separated: a description already ending with them is shown as it stands.
QString NameFilter(const AnsiString& description, const AnsiString& pattern) {
    QString patterns = ToQString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
    QString text = ToQString(description);
    QString tail = QLatin1Char('(') + patterns + QLatin1Char(')');
    return text.endsWith(tail) ? text : text + QLatin1Char(' ') + tail;
}

class QtFileDialog : public TFileDialogImpl {
public:
    TFileDialogResult Execute(const TFileDialogRequest& request, TFormImpl* owner) override {
        QWidget* parent = owner ? static_cast<QWidget*>(owner->Handle()) : nullptr;
        TModalScope scope(parent);
        QFileDialog dialog(parent);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile
                                                                      : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.Options.Contains(ofOverwritePrompt));
        if (!request.Title.empty()) dialog.setWindowTitle(ToQString(request.Title));

        QStringList filters;
        for (const auto& [description, pattern] : request.Filters) filters << NameFilter(description, pattern);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
                dialog.selectNameFilter(filters[request.FilterIndex - 1]);
        }

        // Where the last choice was, else the initial folder, else the current one.
        QFileInfo last(ToQString(request.FileName));
        QString folder;
        if (!request.FileName.empty() && last.fileName() != ToQString(request.FileName) && last.absoluteDir().exists())
            folder = last.absolutePath();
        else if (!request.InitialDir.empty() && QDir(ToQString(request.InitialDir)).exists())
            folder = QDir(ToQString(request.InitialDir)).absolutePath();
        else
            folder = QDir::currentPath();
        dialog.setDirectory(folder);
        if (!request.FileName.empty()) dialog.selectFile(last.fileName());

        TFileDialogResult result;
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
        QString chosen = dialog.selectedFiles().front();
        result.Confirmed = true;
        result.FileName = FromQString(QDir::toNativeSeparators(chosen));
        result.FileNameFitsAnsi = FitsAnsi(chosen);
        result.FilterIndex = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
        if (!request.Options.Contains(ofNoChangeDir)) QDir::setCurrent(QFileInfo(chosen).absolutePath());
        return result;
    }
};

}  // namespace

std::unique_ptr<TFileDialogImpl> CreateFileDialogImpl() { return std::make_unique<QtFileDialog>(); }
