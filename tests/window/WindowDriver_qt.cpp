// The window tests' driver for the Qt backend: QTest input, and modal
// windows answered from single-shot timers that find
// QApplication::activeModalWidget().
#include "WindowDriver.h"

#include "ModalRun.h"
#include "rtl/Encoding.h"
#include "vcl/qt/Text.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace WindowDriver {

namespace {

// The cast is unchecked: it relies on this backend's Handle() leading to a QWidget.
QWidget* WidgetOf(TControl& control) { return static_cast<QWidget*>(control.Handle()); }
QWidget* WidgetOf(TForm& form) { return static_cast<QWidget*>(form.Handle()); }

TColor ToTColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

// Lets the toolkit run for a while, for listings that fill in the background.
void Pause(int ms) {
    // One processEvents call may return early when nothing is pending, so the loop repeats it
    // until ms have passed. Timers fire meanwhile, and a slow handler can make the wait longer.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// reject() ends a dialog's modal loop with the cancelled result; message boxes are dialogs too and
// go the same way. Other windows get an ordinary close.
void Dismiss(QWidget* w) {
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

// For failure texts: a message box titled Erreur with the text Absent reads QMessageBox "Erreur /
// Absent".
std::string Describe(QWidget* w) {
    std::string kind = w->metaObject()->className();
    std::string text = FromQString(w->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(w)) text += " / " + FromQString(box->text());
    return kind + " \"" + text + "\"";
}

// Built on the stack around the modal window for the length of one step. It borrows the widget and
// never deletes it. A call meant for the other kind of window records a test failure and returns,
// so the step carries on instead of crashing.
class QtModal : public TModal {
public:
    explicit QtModal(QWidget* w) : w_(w) {}

    bool IsMessageBox() const override { return qobject_cast<QMessageBox*>(w_) != nullptr; }
    bool IsFileDialog() const override { return qobject_cast<QFileDialog*>(w_) != nullptr; }

    TMessageBoxView MessageBox() const override {
        TMessageBoxView view;
        auto* box = qobject_cast<QMessageBox*>(w_);
        if (!box) {
            ADD_FAILURE() << "not a message box: " << Describe(w_);
            return view;
        }
        view.Title = FromQString(box->windowTitle());
        view.Text = FromQString(box->text());
        switch (box->icon()) {
        case QMessageBox::Critical: view.Icon = TIcon::Stop; break;
        case QMessageBox::Warning: view.Icon = TIcon::Warning; break;
        case QMessageBox::Question: view.Icon = TIcon::Question; break;
        case QMessageBox::Information: view.Icon = TIcon::Information; break;
        default: view.Icon = TIcon::None; break;
        }
        // The views list buttons in the box's own order; a button that is not a standard one comes
        // out as Other.
        for (QAbstractButton* b : box->buttons()) view.Buttons.push_back(RoleOf(box->standardButton(b)));
        return view;
    }

    // Clicks the first button with that role. When there is none, or the window is no message box,
    // the failure is recorded and the window dismissed, so that the modal loop underneath still
    // ends.
    void Press(TButtonRole role) override {
        auto* box = qobject_cast<QMessageBox*>(w_);
        if (box)
            for (QAbstractButton* b : box->buttons())
                if (RoleOf(box->standardButton(b)) == role) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
        ADD_FAILURE() << "no such button in " << Describe(w_);
        Dismiss(w_);
    }

    // The parts are found by the object names Qt gives the children of its own file dialog, which
    // is why PrepareToolkit turns native dialogs off. Without a filter list, FilterNames stays
    // empty and FilterShown stays -1.
    TFileDialogView FileDialog() const override {
        TFileDialogView view;
        auto* dialog = Dialog();
        if (!dialog) return view;
        view.Title = FromQString(dialog->windowTitle());
        view.Save = dialog->acceptMode() == QFileDialog::AcceptSave;
        if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < combo->count(); ++i) view.FilterNames.push_back(FromQString(combo->itemText(i)));
            view.FilterShown = combo->currentIndex();
        }
        view.Folder = FromQString(QDir::toNativeSeparators(dialog->directory().absolutePath()));
        view.NameText = FromQString(NameEdit(dialog)->text());
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* accept = AcceptButton(dialog);
        QPushButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
        // text() returns a copy, so taking out the mnemonic mark leaves the button itself alone:
        // "&Ouvrir" is read as "Ouvrir".
        view.AcceptText = accept ? FromQString(accept->text().remove(QLatin1Char('&'))) : AnsiString();
        view.CancelText = cancel ? FromQString(cancel->text().remove(QLatin1Char('&'))) : AnsiString();
        return view;
    }

    std::vector<AnsiString> ListedFiles() override {
        std::vector<AnsiString> names;
        auto* dialog = Dialog();
        if (!dialog) return names;
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        // The list shows the file model through the dialog's proxy.
        auto* proxy = list ? qobject_cast<QAbstractProxyModel*>(list->model()) : nullptr;
        // With a proxy the file model is its source; without one it is the view's own model. A
        // missing list gives null, which the cast passes through to the check below.
        auto* model = qobject_cast<QFileSystemModel*>(proxy ? proxy->sourceModel() : list ? list->model() : nullptr);
        if (!model) {
            ADD_FAILURE() << "file dialog without its list";
            return names;
        }
        // The model fills in from a thread: wait until the count settles,
        // giving an empty listing longer, as a busy machine may be slow.
        int count = -1;
        QElapsedTimer waited;
        waited.start();
        // The first round can only set settled to 0, as count starts at -1; five equal rounds must
        // follow, so a listing that holds still takes six pauses, about 360 ms. While the count is
        // 0, the loop goes on until 2 s have passed.
        for (int settled = 0; settled < 5 || (count == 0 && waited.elapsed() < 2000);) {
            Pause(60);
            int now = list->model()->rowCount(list->rootIndex());
            settled = now == count ? settled + 1 : 0;
            count = now;
        }
        // Rows are counted in the view's model, but isDir, flags and fileName take indexes of the
        // file model, hence the mapping through the proxy.
        for (int row = 0; row < count; ++row) {
            QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            if (proxy) index = proxy->mapToSource(index);
            // A file the name filter excludes can remain in the model as a disabled entry; the
            // flag keeps it out of the result.
            if (!model->isDir(index) && (model->flags(index) & Qt::ItemIsEnabled))
                names.push_back(FromQString(model->fileName(index)));
        }
        // Makes the result independent of the order in which the view sorts its rows.
        std::sort(names.begin(), names.end());
        return names;
    }

    void TypeFileName(const AnsiString& name) override { TypeUnicodeFileName(Cp1252ToUtf16(name)); }

    // The name is set whole, replacing what the box held, not typed key by key. The dialog reacts
    // to the text change by enabling or disabling its accept button, which Confirm then looks at.
    void TypeUnicodeFileName(const std::u16string& name) override {
        if (auto* dialog = Dialog()) {
            QLineEdit* edit = NameEdit(dialog);
            edit->setFocus();
            edit->selectAll();
            edit->setText(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
        }
    }

    // True means that the button was clicked, not that the dialog closed. The click returns after
    // any overwrite question it opened, which Poll answers meanwhile with the next step; if the
    // answer was No, the dialog is still open and counts as a new window.
    bool Confirm() override {
        auto* dialog = Dialog();
        if (!dialog) return false;
        QPushButton* button = AcceptButton(dialog);
        // Qt refuses a name it will not take by disabling the button.
        if (!button || !button->isEnabled()) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Clicks the Cancel button as a user would; reject() stands in when the button box has none.
    void Cancel() override {
        if (auto* dialog = Dialog()) {
            auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
            if (cancel)
                QTest::mouseClick(cancel, Qt::LeftButton);
            else
                dialog->reject();
        }
    }

private:
    static TButtonRole RoleOf(QMessageBox::StandardButton b) {
        switch (b) {
        case QMessageBox::Ok: return TButtonRole::Ok;
        case QMessageBox::Cancel: return TButtonRole::Cancel;
        case QMessageBox::Yes: return TButtonRole::Yes;
        case QMessageBox::No: return TButtonRole::No;
        default: return TButtonRole::Other;
        }
    }

    // Null after recording a failure when the window is something else; callers must test the
    // result before using it.
    QFileDialog* Dialog() const {
        auto* dialog = qobject_cast<QFileDialog*>(w_);
        if (!dialog) ADD_FAILURE() << "not a file dialog: " << Describe(w_);
        return dialog;
    }

    static QLineEdit* NameEdit(QFileDialog* dialog) {
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }

    // The button box holds Open or Save according to the dialog's accept mode, so the second is
    // tried when the first is absent.
    static QPushButton* AcceptButton(QFileDialog* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!box) return nullptr;
        QPushButton* b = box->button(QDialogButtonBox::Open);
        return b ? b : box->button(QDialogButtonBox::Save);
    }

    QWidget* w_;
};

// Shared by RunWithModals and its pending timer. The clock must be started before the first Poll;
// finished ends the chain of timers.
struct ModalRun : TModalRun<QWidget*, QPointer<QWidget>> {
    using TModalRun::TModalRun;
    QElapsedTimer clock;
    bool finished = false;
};

// Milliseconds between two looks for a modal window.
constexpr int PollMs = 20;

// A fresh single-shot timer each time: Qt does not re-enter a timer whose
// slot is still running, and a step may block in a further modal window.
void Poll(const std::shared_ptr<ModalRun>& run) {
    // Once the action is over, the timer still pending ends here without starting another, and its
    // share of the run is released.
    if (run->finished) return;
    // Must come before Visit: a step that opens a further modal window blocks inside Visit, and
    // only a timer already started can answer that window.
    QTimer::singleShot(PollMs, qApp, [run] { Poll(run); });
    QWidget* top = QApplication::activeModalWidget();
    // On a real X server a window takes input once it is on the screen.
    if (!top || !top->isVisible() || !top->windowHandle() || !top->windowHandle()->isExposed()) return;
    // Built once, as nothing in it belongs to a particular run: the step comes in as an argument.
    // Intercept is left empty, so each new window uses up a step.
    static const ModalRun::TActions actions{[](QWidget* w, const TModalStep& step) {
                                                QtModal modal(w);
                                                step(modal);
                                            },
                                            Dismiss, Describe, {}};
    run->Visit(top, run->clock.elapsed(), actions);
}

}  // namespace

// To be called before the application object exists, since Qt reads the platform variables when it
// is constructed. The static keeps a second call from installing the handler again, which would
// make previous this very lambda and its forwarding endless.
void PrepareToolkit() {
    // The offscreen platform tells of every window feature it lacks.
    static QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.startsWith(QLatin1String("This plugin does not support"))) previous(type, context, message);
        });
    // A platform already chosen in the environment is kept, so the same tests can run on a real
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A desktop's platform theme could bring its own fonts and colours into what the views read.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// processEvents does not carry out deleteLater() requests, so these are flushed separately;
// otherwise closed windows could linger into the next check.
void ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both waits are EXPECTs: a window that fails to appear or to get the keyboard fails the test, but
// the function still returns normally.
void ShowAndWait(TForm& form) {
    form.Show();
    QWidget* w = WidgetOf(form);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_TRUE(HasKeyboard(form));
    ProcessEvents();
}

// With qApp as context, the call is dropped if the application object is destroyed first.
void PostAfter(int delayMs, std::function<void()> f) { QTimer::singleShot(delayMs, qApp, std::move(f)); }

// The press and release are delivered synchronously, so a handler that opens a modal window holds
// this call until that window closes.
void Click(TButton& button) {
    QWidget* w = WidgetOf(button);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void CloseWindow(TForm& form) { WidgetOf(form)->close(); }

void TypeText(TEdit& edit, const AnsiString& text) { TypeUnicodeText(edit, Cp1252ToUtf16(text)); }

void TypeUnicodeText(TEdit& edit, const std::u16string& text) {
    QWidget* w = WidgetOf(edit);
    w->setFocus();
    // keyClicks knows ASCII only: other letters go as text with no key code,
    // a pair of surrogates as one character.
    const QString all = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar ch = all[i];
        // Plain letters go through keyClick, which supplies a real key code along with the
        // character.
        if (ch.unicode() < 0x80) {
            QTest::keyClick(w, static_cast<char>(ch.unicode()));
            continue;
        }
        // U+1F600 is the pair D83D DE00: n is 2, both units go in one event, and i moves on by 1
        // here and 1 in the loop. A lone surrogate is sent by itself.
        const qsizetype n = ch.isHighSurrogate() && i + 1 < all.size() && all[i + 1].isLowSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, all.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// The key goes to whichever widget has the focus at the time of the call; with none, a failure is
// recorded and nothing is sent.
void PressKey(TKey key) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        ADD_FAILURE() << "no control has the focus";
        return;
    }
    switch (key) {
    case TKey::Tab: QTest::keyClick(focus, Qt::Key_Tab); break;
    case TKey::Return: QTest::keyClick(focus, Qt::Key_Return); break;
    // Qt tells the two keys apart: Key_Return is the main keyboard's, Key_Enter with the keypad
    // modifier the numeric pad's.
    case TKey::KeypadEnter: QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier); break;
    }
}

// As a file manager offers it: the files' URLs, and the same as text.
bool DropFiles(TEdit& edit, const std::vector<AnsiString>& files) {
    QWidget* w = WidgetOf(edit);
    // Asked first because QApplication offers a drag refused here to the parent widgets, whose
    // acceptance could then pass for the field's.
    if (!w->acceptDrops()) return false;
    QMimeData data;
    QList<QUrl> urls;
    QStringList lines;
    for (const AnsiString& f : files) {
        urls << QUrl::fromLocalFile(ToQString(f));
        lines << urls.back().toString();
    }
    data.setUrls(urls);
    data.setText(lines.join(QLatin1String("\r\n")));
    const QPoint at = w->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // Enter, move and drop must go in this order, as Qt hands the later two to the widget that
    // accepted the first. A refusal at any stage ends the drop with false. Each event is handled
    // before sendEvent returns, so data may live on the stack.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

// The interface belongs to Qt and is not deleted here; a control without one gives an empty name.
AnsiString AccessibleName(TControl& control) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(WidgetOf(control));
    return a ? FromQString(a->text(QAccessible::Name)) : AnsiString();
}

AnsiString ToolTip(TControl& control) { return FromQString(WidgetOf(control)->toolTip()); }

// Null tells the tests that names can be read here, so the check on them is not skipped.
const char* ButtonNamesUnreadable() { return nullptr; }

::testing::AssertionResult HasKeyboard(TForm& form, TControl* on) {
    QWidget* w = WidgetOf(form);
    QWidget* target = on ? WidgetOf(*on) : nullptr;
    // The form must be the active window, its native window must have the focus, and the focused
    // widget must lie inside the form, or be the given control. Qt tracks these separately, and
    // they can change at different moments.
    auto has = [w, target] {
        QWidget* focus = QApplication::focusWidget();
        return QApplication::activeWindow() == w && QGuiApplication::focusWindow() == w->windowHandle() && focus &&
               w->isAncestorOf(focus) && (!target || focus == target);
    };
    QElapsedTimer t;
    t.start();
    while (!has() && t.elapsed() < KeyboardWaitMs) Pause(20);
    // Tested afresh, as the loop above ends on success and on timeout alike.
    if (has()) return ::testing::AssertionSuccess();
    auto name = [](QObject* o) {
        return o ? std::string(o->metaObject()->className()) + " \"" + o->objectName().toStdString() + "\""
                 : std::string("none");
    };
    return ::testing::AssertionFailure() << "after " << KeyboardWaitMs << " ms: active window "
                                         << name(QApplication::activeWindow()) << ", focus window "
                                         << name(QGuiApplication::focusWindow()) << ", focus "
                                         << name(QApplication::focusWidget());
}

int ScreenDpi(TForm& form) {
    QWidget* w = WidgetOf(form);
    // Scaling may show up in either factor, so they are multiplied: 96 logical dpi at a ratio of
    // 1.5 gives 144.
    return qRound(w->screen()->logicalDotsPerInch() * w->devicePixelRatioF());
}

bool DialogsInFrench() { return true; }

// The first timer is started before the action, because the action blocks for as long as its modal
// windows are open. Steps that no window came for are not reported in Unexpected; they show only
// as a StepsRun lower than the number given.
TModalReport RunWithModals(const std::function<void()>& action, std::vector<TModalStep> steps) {
    // Shared ownership, because one timer is usually still pending when this function returns.
    auto run = std::make_shared<ModalRun>(std::move(steps));
    run->clock.start();
    QTimer::singleShot(PollMs, qApp, [run] { Poll(run); });
    action();
    run->finished = true;
    ProcessEvents();
    return run->Report();
}

TFormView ReadForm(TForm& form) {
    QWidget* w = WidgetOf(form);
    TFormView view;
    view.Caption = FromQString(w->windowTitle());
    QRect frame = w->frameGeometry();
    view.FrameLeft = frame.left();
    view.FrameTop = frame.top();
    view.ClientWidth = w->width();
    view.ClientHeight = w->height();
    // Equal sizes mean that no frame was reported, and the outer size stays 0. With a frame, 512 x
    // 225 outside may go with 504 x 198 inside.
    if (frame.size() != w->size()) {
        view.OuterWidth = frame.width();
        view.OuterHeight = frame.height();
    }
    // The form's own colour against the application's button colour: two separate sources, so
    // comparing them means something.
    view.Background = ToTColor(w->palette().color(QPalette::Window));
    view.ButtonFace = ToTColor(QApplication::palette().color(QPalette::Button));
    // Equal minimum and maximum sizes pin a window just as the fixed-size hint does.
    view.Sizeable = w->minimumSize() != w->maximumSize() && !(w->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    view.HasMenu = w->findChild<QMenuBar*>() != nullptr;
    view.Visible = w->isVisible();
    // The program's icon is built in as :/icon; no theme has it in the tests.
    // Premultiplied, as a pixmap holds the drawing's smoothed edges.
    const QImage own =
        QImage(QStringLiteral(":/icon/32x32.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // It is set once the window has been painted: waited for.
    view.HasProgramIcon = !own.isNull() && QTest::qWaitFor([&] {
        // Both images are brought to one format, since images in different formats do not compare
        // equal. Without a match the wait runs the event loop until qWaitFor's time limit, then
        // gives false.
        return w->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == own;
    });
    return view;
}

TControlView ReadControl(TControl& control) {
    QWidget* w = WidgetOf(control);
    TControlView view;
    QRect g = w->geometry();
    // Relative to the parent widget, which is the form's client area for a control placed directly
    // on it.
    view.Bounds = {g.left(), g.top(), g.width(), g.height()};
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
        view.WordWrap = label->wordWrap();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        text = edit->text();
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        text = button->text();
        // An autoDefault button can become the default one on gaining the focus, so either
        // property counts.
        view.IsDefaultButton = button->isDefault() || button->autoDefault();
    }
    view.Text = FromQString(text);
    // QFontInfo describes the font really in use after substitution, where w->font() would repeat
    // what was asked for.
    QFontInfo info(w->font());
    view.FontFamily = FromQString(info.family());
    view.FontPixelHeight = info.pixelSize();
    view.Bold = info.bold();
    view.TextColor = ToTColor(w->palette().color(w->foregroundRole()));
    view.TextWidth = QFontMetrics(w->font()).horizontalAdvance(text);
    // Tests the Tab bit alone: StrongFocus contains it, ClickFocus does not.
    view.TakesFocus = (w->focusPolicy() & Qt::TabFocus) != 0;
    view.HasFocus = w->hasFocus();
    return view;
}

// Qt's focus chain is a ring through all the form's widgets, so the walk ends on coming back to
// the root. Widgets Tab would pass over are skipped: those without the Tab policy, hidden or
// disabled.
std::vector<AnsiString> TabChain(TForm& form) {
    QWidget* root = WidgetOf(form);
    std::vector<AnsiString> names;
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(root) || !w->isEnabled()) continue;
        // A widget that matches no control stays "?", so an unexpected Tab stop shows up in the
        // list instead of vanishing from it.
        AnsiString name = "?";
        for (TControl* c : form.Controls())
            if (c->Handle() == w) name = c->Name();
        names.push_back(name);
    }
    return names;
}

// An absolute typed name ignores the folder. The path is tidied as text, without looking at the
// disk: "../a.csv" typed in /tmp/x gives /tmp/a.csv, whether or not it exists.
AnsiString FullFileName(const AnsiString& folder, const AnsiString& typedName) {
    return FromQString(QDir::toNativeSeparators(
        QDir::cleanPath(QDir(ToQString(folder)).absoluteFilePath(ToQString(typedName)))));
}

}  // namespace WindowDriver
