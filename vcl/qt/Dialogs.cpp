// Qt backend: the file dialogs, always Qt's own widget dialog, so that the
// filters, the overwrite question and the refusal of missing files behave
// the same on every desktop.
// Implements: CreateFileDialogImpl.
// Departs: a pattern's ';' becomes Qt's ' ', and the dialog opens in the
// last choice's folder before the initial one. Sizes, dates and types read
// in French whatever the session's locale (Qt's file model formats them in
// the system's, and names a folder "Folder"); the list's columns are sized
// from the font, so that they read whole at any dpi.
#include "vcl/Backend.h"
#include "vcl/qt/Data.h"
#include "vcl/qt/Modal.h"
#include "vcl/qt/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QTreeView>

#include <algorithm>

namespace {

const QLocale& French() {
    std::optional<QLocale>& french = QtData().French;
    if (!french)
        french.emplace(QLocale::French, QLocale::France);
    return *french;
}

// The file list's size, type and date columns, in French.
class TFrenchFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case 1: return info.isDir() ? QString() : French().formattedDataSize(info.size());
        case 2: return info.isDir() ? QStringLiteral("Dossier") : files->type(source);
        default: return French().toString(info.lastModified(), QLocale::ShortFormat);
        }
    }
};

// The types' names come from the MIME database in the default locale's
// language: French while the dialog is open.
class TFrenchDefault {
public:
    TFrenchDefault() { QLocale::setDefault(French()); }
    ~TFrenchDefault() { QLocale::setDefault(before_); }
    TFrenchDefault(const TFrenchDefault&) = delete;
    TFrenchDefault& operator=(const TFrenchDefault&) = delete;

private:
    QLocale before_;
};

// Wide enough for the column's heading and the longest of texts, in the
// list's font, with room for the padding and the sort arrow.
int ColumnWidth(const QTreeView& list, int column, const QStringList& texts) {
    const QFontMetrics metrics(list.font());
    const QFontMetrics heading(list.header()->font());
    int width = heading.horizontalAdvance(list.model()->headerData(column, Qt::Horizontal).toString()) +
                heading.averageCharWidth() * 2;
    for (const QString& text : texts) width = std::max(width, metrics.horizontalAdvance(text));
    return width + metrics.averageCharWidth() * 3;
}

// The types the dialogs list, as the file model names them (the MIME
// database's words, in French while the dialog is open): an exportrv file is
// plain text, an extraction CSV, an empty file has a type of its own.
QStringList TypeNames() {
    const QMimeDatabase mime;
    QStringList names{QStringLiteral("Dossier")};
    for (const char* type : {"text/plain", "text/csv", "application/x-zerosize", "application/octet-stream"})
        names << mime.mimeTypeForName(QString::fromLatin1(type)).comment();
    return names;
}

// Every column whole, the names with room for about 32 characters, and the
// dialog wide enough to show them beside its places.
void SizeColumns(QFileDialog& dialog) {
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return;
    const QFontMetrics metrics(list->font());
    const QDateTime sample(QDate(2026, 12, 28), QTime(23, 59));
    const int widths[] = {
        metrics.averageCharWidth() * 32,
        ColumnWidth(*list, 1, {French().formattedDataSize(999999999), French().formattedDataSize(999)}),
        ColumnWidth(*list, 2, TypeNames()),
        ColumnWidth(*list, 3, {French().toString(sample, QLocale::ShortFormat)}),
    };
    int total = 0;
    for (int column = 0; column < 4; ++column) {
        list->header()->resizeSection(column, widths[column]);
        total += widths[column];
    }
    list->header()->setStretchLastSection(false);
    const int sidebar = 0.25 * total;
    dialog.resize(std::max(dialog.width(), total + sidebar + metrics.averageCharWidth() * 8), dialog.height());
}

// Qt reads the patterns from the parentheses ending a filter's text, space
// separated: a description already ending with them is shown as it stands.
QString NameFilter(const AnsiString& description, const AnsiString& pattern) {
    QString patterns = ToQString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
    QString text = ToQString(description);
    QString tail = QLatin1Char('(') + patterns + QLatin1Char(')');
    return text.endsWith(tail) ? text : text + QLatin1Char(' ') + tail;
}

class TQtFileDialog : public TFileDialogImpl {
public:
    TFileDialogResult Execute(const TFileDialogRequest& request, TFormImpl* owner) override {
        QWidget* parent = owner ? static_cast<QWidget*>(owner->Handle()) : nullptr;
        TModalScope scope(parent);
        TFrenchDefault french;
        QFileDialog dialog(parent);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setLocale(French());
        dialog.setProxyModel(new TFrenchFileList(&dialog));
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
        SizeColumns(dialog);

        TFileDialogResult result;
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
        QString chosen = dialog.selectedFiles().front();
        result.Confirmed = true;
        result.FileName = FromQString(QDir::toNativeSeparators(chosen));
        result.CharNotInAnsi = CharNotInAnsi(chosen);
        result.FilterIndex = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
        if (!request.Options.Contains(ofNoChangeDir)) QDir::setCurrent(QFileInfo(chosen).absolutePath());
        return result;
    }
};

}  // namespace

std::unique_ptr<TFileDialogImpl> CreateFileDialogImpl() { return std::make_unique<TQtFileDialog>(); }
