// Labels, edit fields and buttons, whatever the backend.
#include "vcl/StdCtrls.h"

#include "vcl/Backend.h"
#include "vcl/Forms.h"

#include <algorithm>

// Each control creates its backend object from its parent form's and passes it to the base class;
// Impl() casts it back to the control's own kind. Labels also compute their size: changes of
// caption, sizing mode, bounds or font lead to AdjustBounds, which measures the text through the
// backend. A button gives its backend Click as the callback, so user clicks and calls from code
// take the same path.
TLabel::TLabel(TForm* parent) : TControl(parent, CreateLabelImpl(parent->Impl())) { AdjustBounds(); }

TLabelImpl& TLabel::Impl() const { return static_cast<TLabelImpl&>(ControlImpl()); }

void TLabel::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    Impl().SetCaption(caption);
    AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabel::SetWidensToText(bool widens) {
    widensToText_ = widens;
    AdjustBounds();
}

void TLabel::SetFocusControl(TWinControl* control) {
    focusControl_ = control;
    Impl().SetFocusControl(control ? &static_cast<TWinControlImpl&>(ImplOf(*control)) : nullptr);
}

void TLabel::SetNotice(bool notice) { Impl().SetNotice(notice); }

void TLabel::SetBounds(int left, int top, int width, int height) {
    // Only this override records the designed width. AdjustBounds calls TControl::SetBounds
    // directly, so a widened label can shrink back when its text gets shorter.
    designedWidth_ = width;
    TControl::SetBounds(left, top, width, height);
    AdjustBounds();
}

// An auto-sized label keeps its top-left corner and takes its text's size;
// one that widens keeps its height and at least its designed width.
void TLabel::AdjustBounds() {
    if (!autoSize_ && !widensToText_) return;
    TSize extent = Impl().TextExtent();
    // AutoSize wins when both modes are set.
    if (!autoSize_) {
        const int room = Parent()->ClientWidth() - Left();
        // With a designed width of 100 and room for 280, a text of 60 gives 100, one of 150 gives
        // 150 and one of 400 gives 280. The designed width holds even where the room is smaller.
        extent = {std::max(designedWidth_, std::min(extent.Width, room)), Height()};
    }
    if (extent.Width != Width() || extent.Height != Height())
        TControl::SetBounds(Left(), Top(), extent.Width, extent.Height);
}

TEdit::TEdit(TForm* parent) : TWinControl(parent, CreateEditImpl(parent->Impl())) {}

TEditImpl& TEdit::Impl() const { return static_cast<TEditImpl&>(ControlImpl()); }

AnsiString TEdit::Text() const { return Impl().Text(); }

char32_t TEdit::TextCharNotInAnsi() const { return Impl().TextCharNotInAnsi(); }

void TEdit::SetText(const AnsiString& text) { Impl().SetText(text); }

TButton::TButton(TForm* parent)
    : TWinControl(parent, CreateButtonImpl(parent->Impl(), [this] { Click(); })) {}

TButtonImpl& TButton::Impl() const { return static_cast<TButtonImpl&>(ControlImpl()); }

void TButton::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    Impl().SetCaption(caption);
}

void TButton::SetAccessibleName(const AnsiString& name) { Impl().SetAccessibleName(name); }

void TButton::Click() {
    if (!OnClick) return;
    TNotifyEvent handler = OnClick;   // the handler may replace OnClick
    // Capturing by reference is enough, since HandleEvent runs the handler before it returns.
    Application->HandleEvent([&] { handler(this); });
}
