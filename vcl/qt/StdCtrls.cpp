// Qt backend: labels (QLabel, the buddy of the field they name), edit fields
// (QLineEdit taking dropped files), buttons (QPushButton clicked by Enter).
// Implements: CreateLabelImpl, CreateEditImpl, CreateButtonImpl.
// Departs: no button is ever Qt's default one, so the default-button look
// never shows; Enter on the focused button clicks it from its own key event.
// A notice is a status bar whose every caption sends NameChanged, holding a
// notification shown anew (ObjectShow) with each caption that is not empty.
#include "vcl/Backend.h"
#include "vcl/qt/Data.h"
#include "vcl/qt/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <utility>

namespace {

QWidget* ParentWidget(TFormImpl& parent) { return static_cast<QWidget*>(parent.Handle()); }

// What every control does alike; role is the palette entry its text uses.
template <class Base, class W>
class TQtControl : public Base {
public:
    TQtControl(W* widget, QPalette::ColorRole role) : widget_(widget), role_(role) {}
    ~TQtControl() override { delete widget_.data(); }

    void SetBounds(const TRect& b) override { widget_->setGeometry(b.Left, b.Top, b.Width, b.Height); }

    void SetFont(const TFont& font) override {
        widget_->setFont(ToQFont(font));
        QPalette palette = widget_->palette();
        palette.setColor(role_, ToQColor(font.Color));
        widget_->setPalette(palette);
    }

    void* Handle() const override { return widget_.data(); }

protected:
    QPointer<W> widget_;
    QPalette::ColorRole role_;
};

// The first local file of a drop from the file manager, or nothing.
QString DroppedFile(const QMimeData* data) {
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) return QDir::toNativeSeparators(url.toLocalFile());
    return {};
}

// Takes a drag or drop carrying a file as a copy; returns the file, or
// nothing if it left the event alone.
QString AcceptDroppedFile(QDropEvent* e) {
    QString file = DroppedFile(e->mimeData());
    if (file.isEmpty()) return file;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    return file;
}

// A dropped file sets the field as if its name were typed; other drops are
// Qt's own.
class TEditWidget : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (AcceptDroppedFile(e).isEmpty()) QLineEdit::dragEnterEvent(e);
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (AcceptDroppedFile(e).isEmpty()) QLineEdit::dragMoveEvent(e);
    }
    void dropEvent(QDropEvent* e) override {
        QString file = AcceptDroppedFile(e);
        if (file.isEmpty()) return QLineEdit::dropEvent(e);
        setText(file);
    }
};

// Enter and Return click the focused button, as on Windows, though no
// button is a default one.
class TButtonWidget : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const auto mods = e->modifiers() & ~Qt::KeypadModifier;
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier && !e->isAutoRepeat()) {
            e->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

// A label that knows whether it is a notice, for the accessibility factory.
class TLabelWidget : public QLabel {
public:
    using QLabel::QLabel;
    bool Notice = false;
};

// The notice's words as screen readers present them: a notification inside
// the status line, shown anew with each caption. orca speaks an object of
// that role when it becomes showing, wherever the keyboard is; it ignores a
// name change away from the focus, and Qt 6.4 drops Alert on Linux.
class TNoticeTextAccessible : public QAccessibleInterface {
public:
    explicit TNoticeTextAccessible(QLabel* label) : label_(label) {}

    bool isValid() const override { return !label_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return label_ ? label_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(label_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && label_ ? label_->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return label_ ? QRect(label_->mapToGlobal(QPoint(0, 0)), label_->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = !label_ || !label_->isVisible() || label_->text().isEmpty();
        s.readOnly = true;
        return s;
    }

private:
    QPointer<QLabel> label_;
};

// A notice as screen readers see it: a status line named by its text, whose
// one child is the notification above (Qt keeps it until the line goes).
class TNoticeAccessible : public QAccessibleWidget {
public:
    explicit TNoticeAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}
    ~TNoticeAccessible() override {
        if (text_) QAccessible::deleteAccessibleInterface(text_);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        if (index != 0) return nullptr;
        if (!text_) text_ = QAccessible::registerAccessibleInterface(new TNoticeTextAccessible(static_cast<QLabel*>(widget())));
        return QAccessible::accessibleInterface(text_);
    }
    int indexOfChild(const QAccessibleInterface* c) const override { return c && c == child(0) ? 0 : -1; }

private:
    mutable QAccessible::Id text_ = 0;
};

QAccessibleInterface* NoticeFactory(const QString&, QObject* object) {
    auto* label = dynamic_cast<TLabelWidget*>(object);
    return label && label->Notice ? new TNoticeAccessible(label) : nullptr;
}

void Announce(QWidget* widget, QAccessible::Event event) {
    QAccessibleEvent e(widget, event);
    QAccessible::updateAccessibility(&e);
}

class TQtLabel : public TQtControl<TLabelImpl, TLabelWidget> {
public:
    explicit TQtLabel(QWidget* parent) : TQtControl(new TLabelWidget(parent), QPalette::WindowText) {
        if (!std::exchange(QtData().NoticeFactoryInstalled, true)) QAccessible::installFactory(NoticeFactory);
        widget_->setTextFormat(Qt::PlainText);
        widget_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget_->setMargin(0);
        widget_->setIndent(0);
        widget_->setFocusPolicy(Qt::NoFocus);
        widget_->show();
    }

    void SetCaption(const AnsiString& caption) override {
        widget_->setText(ToQString(caption));
        if (!widget_->Notice) return;
        Announce(widget_, QAccessible::NameChanged);
        if (caption.empty() || !QAccessible::isActive()) return;
        if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(widget_.data()))
            if (QAccessibleInterface* words = bar->child(0)) {
                QAccessibleEvent shown(words, QAccessible::ObjectShow);
                QAccessible::updateAccessibility(&shown);
            }
    }

    TSize TextExtent() const override {
        QFontMetrics metrics(widget_->font());
        return {metrics.horizontalAdvance(widget_->text()), metrics.height()};
    }

    // Qt's accessibility names a field after its buddy label.
    void SetFocusControl(TWinControlImpl* control) override {
        widget_->setBuddy(control ? static_cast<QWidget*>(control->Handle()) : nullptr);
    }

    // Qt keeps the interface it made: one made before is dropped, so that the
    // factory makes the new one.
    void SetNotice(bool notice) override {
        if (widget_->Notice == notice) return;
        widget_->Notice = notice;
        if (!QAccessible::isActive()) return;
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget_.data()))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
};

class TQtEdit : public TQtControl<TEditImpl, QLineEdit> {
public:
    explicit TQtEdit(QWidget* parent) : TQtControl(new TEditWidget(parent), QPalette::Text) { widget_->show(); }

    void SetTabStop(bool tabStop) override { widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }
    AnsiString Text() const override { return FromQString(widget_->text()); }
    char32_t TextCharNotInAnsi() const override { return CharNotInAnsi(widget_->text()); }
    void SetText(const AnsiString& text) override { widget_->setText(ToQString(text)); }
};

class TQtButton : public TQtControl<TButtonImpl, QPushButton> {
public:
    TQtButton(QWidget* parent, std::function<void()> onClick)
        : TQtControl(new TButtonWidget(parent), QPalette::ButtonText) {
        widget_->setAutoDefault(false);
        widget_->setDefault(false);
        QObject::connect(widget_.data(), &QPushButton::clicked, widget_.data(),
                         [onClick = std::move(onClick)] { onClick(); });
        widget_->show();
    }

    void SetTabStop(bool tabStop) override { widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }
    void SetCaption(const AnsiString& caption) override { widget_->setText(ToQString(caption)); }
    void SetAccessibleName(const AnsiString& name) override {
        widget_->setAccessibleName(ToQString(name));
        widget_->setToolTip(ToQString(name));
    }
};

}  // namespace

std::unique_ptr<TLabelImpl> CreateLabelImpl(TFormImpl& parent) {
    return std::make_unique<TQtLabel>(ParentWidget(parent));
}

std::unique_ptr<TEditImpl> CreateEditImpl(TFormImpl& parent) { return std::make_unique<TQtEdit>(ParentWidget(parent)); }

std::unique_ptr<TButtonImpl> CreateButtonImpl(TFormImpl& parent, std::function<void()> onClick) {
    return std::make_unique<TQtButton>(ParentWidget(parent), std::move(onClick));
}
