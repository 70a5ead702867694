// Qt backend: the application (QApplication, its own event loop for Run,
// the error and information boxes as QMessageBox) and the form (a
// top-level QWidget); the backend's state.
// Implements: CreateApplicationImpl, CreateFormImpl, QtData.
// Departs: Qt sizes the client area, so SetBounds gives it the outer size
// less the frame the window manager tells of (or an ordinary one); SetFont
// is the widget's font (Win32's does nothing); the form is activated again
// after each modal window by TModalScope (vcl/qt/Modal.h), as without a
// window manager nothing else does.
#include "rtl/Encoding.h"
#include "vcl/Backend.h"
#include "vcl/qt/Data.h"
#include "vcl/qt/Modal.h"
#include "vcl/qt/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <utility>

namespace {

QIcon ProgramIcon();

// What an ordinary sizeable frame with a caption takes from the outer size,
// where the window manager tells of none.
const QMargins kOrdinaryFrame(4, 4 + 19, 4, 4);

// The top-level widget; it gives its client area the outer size less the
// frame the window manager tells of once it has framed the window.
class TFormWidget : public QWidget {
public:
    explicit TFormWidget(TFormEvents events) : events_(std::move(events)) {}

    void SetOuterBounds(const TRect& outer) {
        outer_ = outer;
        frame_ = ToldFrame();
        move(outer.Left, outer.Top);   // a window's pos() is its frame's
        QMargins f = frame_.isNull() ? kOrdinaryFrame : frame_;
        resize(std::max(0, outer.Width - f.left() - f.right()), std::max(0, outer.Height - f.top() - f.bottom()));
    }

protected:
    // The layer decides: the main form hides and ends the application.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (events_.CloseRequested) events_.CloseRequested();
    }

    // The frame is told of after the window is shown, as the manager frames it.
    // The program's icon is looked up once the window is painted: the
    // theme's look-up is no part of what the first paint needs.
    bool event(QEvent* e) override {
        bool handled = QWidget::event(e);
        if ((e->type() == QEvent::Show || e->type() == QEvent::Move || e->type() == QEvent::Resize) &&
            ToldFrame() != frame_)
            SetOuterBounds(outer_);
        if (e->type() == QEvent::Paint && !iconSet_) {
            iconSet_ = true;
            QTimer::singleShot(0, qApp, [] { QApplication::setWindowIcon(ProgramIcon()); });
        }
        return handled;
    }

private:
    QMargins ToldFrame() const { return windowHandle() && isVisible() ? windowHandle()->frameMargins() : QMargins(); }

    TFormEvents events_;
    TRect outer_;
    QMargins frame_;
    bool iconSet_ = false;
};

// A top-level QWidget is a "filler" to screen readers; the form is a frame.
QAccessibleInterface* FormFactory(const QString&, QObject* object) {
    auto* form = dynamic_cast<TFormWidget*>(object);
    return form ? new QAccessibleWidget(form, QAccessible::Window) : nullptr;
}

class TQtForm : public TFormImpl {
public:
    explicit TQtForm(TFormEvents events) : widget_(new TFormWidget(std::move(events))) {
        if (!std::exchange(QtData().FormFactoryInstalled, true)) QAccessible::installFactory(FormFactory);
        widget_->setAutoFillBackground(true);
    }
    ~TQtForm() override { delete widget_.data(); }

    void SetCaption(const AnsiString& caption) override { widget_->setWindowTitle(ToQString(caption)); }

    void SetBounds(const TRect& outer) override { widget_->SetOuterBounds(outer); }

    int ClientWidth() const override { return widget_->width(); }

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
    QPointer<TFormWidget> widget_;
    QPointer<QWidget> first_;
};

// The installed theme's icon named after the program, else the one built
// into it: the PNG files of the resource folder :/icon, one per size.
QIcon ProgramIcon() {
    QIcon embedded;
    for (const QString& file : QDir(QStringLiteral(":/icon")).entryList({QStringLiteral("*.png")}, QDir::Files))
        embedded.addFile(QStringLiteral(":/icon/") + file);
    return QIcon::fromTheme(QCoreApplication::applicationName(), embedded);
}

class TQtApplication : public TApplicationImpl {
public:
    void Initialize() override {
        if (qApp) return;
        new QApplication(QtData().Argc, QtData().Argv);   // lives as long as the process
        QApplication::setQuitOnLastWindowClosed(false);   // the layer ends the loop
        // Qt's own dialogs and buttons in French, whatever the session's
        // language: every other word of the program is French.
        auto* translator = new QTranslator(qApp);
        if (translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }

    AnsiString ExeName() const override {
        std::error_code error;
        std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
        if (error) path = program_invocation_name;
        return Utf16ToCp1252Lossy(Utf8ToUtf16(path));   // Qt's own names are UTF-8 here too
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

    void ShowErrorBox(const AnsiString& title, const AnsiString& text, TFormImpl* owner) override {
        ShowBox(QMessageBox::Critical, title, text, owner);
    }

    void ShowInformationBox(const AnsiString& title, const AnsiString& text, TFormImpl* owner) override {
        ShowBox(QMessageBox::Information, title, text, owner);
    }

private:
    static void ShowBox(QMessageBox::Icon icon, const AnsiString& title, const AnsiString& text, TFormImpl* owner) {
        QWidget* parent = owner ? static_cast<QWidget*>(owner->Handle()) : nullptr;
        TModalScope scope(parent);
        QMessageBox box(icon, ToQString(title), ToQString(text), QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    QPointer<QEventLoop> loop_;
};

}  // namespace

TQtData& QtData() {
    static TQtData data;
    return data;
}

std::unique_ptr<TApplicationImpl> CreateApplicationImpl() { return std::make_unique<TQtApplication>(); }

std::unique_ptr<TFormImpl> CreateFormImpl(TFormEvents events) { return std::make_unique<TQtForm>(std::move(events)); }
