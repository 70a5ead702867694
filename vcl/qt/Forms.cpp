// Qt backend: the application (QApplication, its own event loop for Run,
// the error box as a QMessageBox) and the form (a top-level QWidget).
#include "vcl/Backend.h"
#include "vcl/qt/Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <cerrno>
#include <filesystem>

namespace {

class FormWidget : public QWidget {
public:
    explicit FormWidget(TFormEvents events) : events_(std::move(events)) {}

protected:
    // The layer decides: the main form hides and ends the application.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (events_.CloseRequested) events_.CloseRequested();
    }

private:
    TFormEvents events_;
};

// What an ordinary sizeable frame with a caption takes from the outer size.
constexpr int FrameWidth = 2 * 4;
constexpr int FrameHeight = 2 * 4 + 19;

class QtForm : public TFormImpl {
public:
    explicit QtForm(TFormEvents events) : widget_(new FormWidget(std::move(events))) {
        widget_->setAutoFillBackground(true);
    }
    ~QtForm() override { delete widget_.data(); }

    void SetCaption(const AnsiString& caption) override { widget_->setWindowTitle(ToQString(caption)); }

    void SetBounds(const TRect& outer) override {
        widget_->move(outer.Left, outer.Top);   // a window's pos() is its frame's
        widget_->resize(std::max(0, outer.Width - FrameWidth), std::max(0, outer.Height - FrameHeight));
    }

    void SetColor(TColor color) override {
        QPalette palette = widget_->palette();
        palette.setColor(QPalette::Window, ToQColor(color));
        widget_->setPalette(palette);
    }

    void SetFont(const TFont& font) override { widget_->setFont(ToQFont(font)); }

    void SetTabOrder(const std::vector<TWinControlImpl*>& order) override {
        first_ = order.empty() ? nullptr : static_cast<QWidget*>(order.front()->Handle());
        for (std::size_t i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(static_cast<QWidget*>(order[i - 1]->Handle()),
                                 static_cast<QWidget*>(order[i]->Handle()));
    }

    void Show() override {
        widget_->show();
        widget_->activateWindow();
        if (first_ && !widget_->focusWidget()) first_->setFocus(Qt::OtherFocusReason);
    }

    void Hide() override { widget_->hide(); }
    void* Handle() const override { return widget_.data(); }

private:
    QPointer<FormWidget> widget_;
    QPointer<QWidget> first_;
};

class QtApplication : public TApplicationImpl {
public:
    void Initialize() override {
        if (qApp) return;
        // Qt keeps argc and argv for the life of the application.
        static int argc = 1;
        static char* argv[] = {program_invocation_name, nullptr};
        new QApplication(argc, argv);   // lives as long as the process
        QApplication::setQuitOnLastWindowClosed(false);   // the layer ends the loop
        // Qt's own dialogs in the user's language, as the Windows ones are.
        auto* translator = new QTranslator(qApp);
        if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }

    AnsiString ExeName() const override {
        std::error_code error;
        std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
        if (error) path = program_invocation_name;
        return FromQString(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    }

    void RunLoop() override {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }

    void QuitLoop() override {
        if (loop_) loop_->quit();
    }

    void ProcessMessages() override { QCoreApplication::processEvents(); }

    void ShowErrorBox(const AnsiString& title, const AnsiString& text, TFormImpl* owner) override {
        QWidget* parent = owner ? static_cast<QWidget*>(owner->Handle()) : nullptr;
        QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

private:
    QPointer<QEventLoop> loop_;
};

}  // namespace

std::unique_ptr<TApplicationImpl> CreateApplicationImpl() { return std::make_unique<QtApplication>(); }

std::unique_ptr<TFormImpl> CreateFormImpl(TFormEvents events) { return std::make_unique<QtForm>(std::move(events)); }
