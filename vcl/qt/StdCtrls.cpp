// Qt backend: labels (QLabel), edit fields (QLineEdit), buttons (QPushButton).
#include "vcl/Backend.h"
#include "vcl/qt/Text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

QWidget* ParentWidget(TFormImpl& parent) { return static_cast<QWidget*>(parent.Handle()); }

// What every control does alike; role is the palette entry its text uses.
template <class Base, class W>
class QtControl : public Base {
public:
    QtControl(W* widget, QPalette::ColorRole role) : widget_(widget), role_(role) {}
    ~QtControl() override { delete widget_.data(); }

    void SetBounds(const TRect& b) override { widget_->setGeometry(b.Left, b.Top, b.Width, b.Height); }

    void SetFont(const TFont& font) override {
        widget_->setFont(ToQFont(font));
        QPalette palette = widget_->palette();
        palette.setColor(role_, ToQColor(font.Color));
        widget_->setPalette(palette);
    }

    void SetVisible(bool visible) override { widget_->setVisible(visible); }
    void* Handle() const override { return widget_.data(); }

protected:
    QPointer<W> widget_;
    QPalette::ColorRole role_;
};

class QtLabel : public QtControl<TLabelImpl, QLabel> {
public:
    explicit QtLabel(QWidget* parent) : QtControl(new QLabel(parent), QPalette::WindowText) {
        widget_->setTextFormat(Qt::PlainText);
        widget_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget_->setMargin(0);
        widget_->setIndent(0);
        widget_->setFocusPolicy(Qt::NoFocus);
        widget_->show();
    }

    void SetCaption(const AnsiString& caption) override { widget_->setText(ToQString(caption)); }
    void SetWordWrap(bool wordWrap) override { widget_->setWordWrap(wordWrap); }

    TSize TextExtent() const override {
        QFontMetrics metrics(widget_->font());
        return {metrics.horizontalAdvance(widget_->text()), metrics.height()};
    }
};

class QtEdit : public QtControl<TEditImpl, QLineEdit> {
public:
    explicit QtEdit(QWidget* parent) : QtControl(new QLineEdit(parent), QPalette::Text) { widget_->show(); }

    void SetTabStop(bool tabStop) override { widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }
    AnsiString Text() const override { return FromQString(widget_->text()); }
    void SetText(const AnsiString& text) override { widget_->setText(ToQString(text)); }
};

class QtButton : public QtControl<TButtonImpl, QPushButton> {
public:
    QtButton(QWidget* parent, std::function<void()> onClick)
        : QtControl(new QPushButton(parent), QPalette::ButtonText) {
        widget_->setAutoDefault(false);
        widget_->setDefault(false);
        QObject::connect(widget_.data(), &QPushButton::clicked, widget_.data(),
                         [onClick = std::move(onClick)] { onClick(); });
        widget_->show();
    }

    void SetTabStop(bool tabStop) override { widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }
    void SetCaption(const AnsiString& caption) override { widget_->setText(ToQString(caption)); }
};

}  // namespace

std::unique_ptr<TLabelImpl> CreateLabelImpl(TFormImpl& parent) {
    return std::make_unique<QtLabel>(ParentWidget(parent));
}

std::unique_ptr<TEditImpl> CreateEditImpl(TFormImpl& parent) { return std::make_unique<QtEdit>(ParentWidget(parent)); }

std::unique_ptr<TButtonImpl> CreateButtonImpl(TFormImpl& parent, std::function<void()> onClick) {
    return std::make_unique<QtButton>(ParentWidget(parent), std::move(onClick));
}
