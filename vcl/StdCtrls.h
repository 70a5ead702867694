// Labels, one-line edit fields and push buttons. Every text is Windows-1252.
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Controls.h"

class TForm;
class TLabelImpl;
class TEditImpl;
class TButtonImpl;

// A text with no frame. AutoSize (the default) fits the label to its text
// whenever the text or the font changes; it never wraps. A fixed
// label that WidensToText keeps its width unless its text is wider: it then
// widens to the text, no further than its form's client area.
class TLabel : public TControl {
public:
    explicit TLabel(TForm* parent);

    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    void SetAutoSize(bool autoSize);
    void SetWidensToText(bool widens);
    // The control this label names: a screen reader says the label's text on it.
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);
    // A notice: screen readers announce each new caption (as they do a
    // status line's).
    void SetNotice(bool notice);

    void SetBounds(int left, int top, int width, int height) override;

protected:
    void FontApplied() override { AdjustBounds(); }

private:
    TLabelImpl& Impl() const;
    void AdjustBounds();

    AnsiString caption_;
    bool autoSize_ = true;
    bool widensToText_ = false;
    int designedWidth_ = 0;
    TWinControl* focusControl_ = nullptr;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TForm* parent);

    // What the field holds now (the user may have typed since); a character
    // Windows-1252 lacks is '?' there.
    AnsiString Text() const;
    // The first such character, to name it; 0 when the text fits.
    char32_t TextCharNotInAnsi() const;
    void SetText(const AnsiString& text);

private:
    TEditImpl& Impl() const;
};

// A push button. Its OnClick runs through the application, which shows
// whatever the handler raises in the error box.
class TButton : public TWinControl {
public:
    explicit TButton(TForm* parent);

    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    // What screen readers say for the button, when its caption does not tell
    // what it does (empty: the caption); the mouse's user reads it as the
    // button's tooltip.
    void SetAccessibleName(const AnsiString& name);

    TNotifyEvent OnClick;
    // Runs OnClick, as a click of the user does.
    void Click();

private:
    TButtonImpl& Impl() const;
    AnsiString caption_;
};
