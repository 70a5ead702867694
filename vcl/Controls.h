// Base classes of the window layer: components with an owner and a name,
// and controls with a place, a size and a font inside a form.
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Graphics.h"
#include "vcl/Types.h"

#include <functional>
#include <memory>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Owns the components created with it as owner and frees them, last created
// first, when it is freed.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;   // frees what DestroyComponents has left
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const AnsiString& Name() const { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }

    TComponent* FindComponent(const AnsiString& name) const;

protected:
    // Frees the owned components now; a class whose toolkit object holds
    // theirs calls it first in its destructor.
    void DestroyComponents();

private:
    TComponent* owner_;
    AnsiString name_;
    std::vector<TComponent*> components_;
};

class TControl;
class TControlImpl;
class TWinControlImpl;

// What controls sit in: the form. Its controls register here themselves, in
// creation order, and those without a font of their own follow its font.
class TControlParent : public TComponent {
public:
    const TFont& Font() const { return font_; }
    const std::vector<TControl*>& Controls() const { return controls_; }
    // The client area's width as it is now, at 96 dpi.
    virtual int ClientWidth() const = 0;

protected:
    using TComponent::TComponent;
    // Keeps font and gives it to the controls that follow it.
    void SetControlsFont(const TFont& font);
    // The impls of the controls the Tab key stops on, ordered by TabOrder.
    std::vector<TWinControlImpl*> TabStops() const;

private:
    friend class TControl;   // registers itself
    std::vector<TControl*> controls_;
    TFont font_;
};

// A control placed in its form's client area; coordinates are in pixels at
// 96 dpi. Its own font, once set, replaces the form's.
class TControl : public TComponent {
public:
    ~TControl() override;

    TControlParent* Parent() const { return parent_; }

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    virtual void SetBounds(int left, int top, int width, int height);

    void SetFont(const TFont& font);

    // The toolkit's object (QWidget*, HWND), for test drivers only.
    void* Handle() const;

protected:
    friend class TControlParent;   // gives its font and tab order to the impls
    // The concrete control creates its impl and hands it over at once.
    TControl(TControlParent* parent, std::unique_ptr<TControlImpl> impl);
    TControlImpl& ControlImpl() const { return *impl_; }
    // Another control's impl: a label names its focus control's.
    static TControlImpl& ImplOf(const TControl& control) { return *control.impl_; }
    void ApplyFont();
    // After the effective font reached the toolkit.
    virtual void FontApplied() {}

private:
    // The parent's font changed.
    void ParentFontChanged();

    TControlParent* parent_;
    std::unique_ptr<TControlImpl> impl_;
    TRect bounds_;
    TFont font_;
    bool parentFont_ = true;
};

// A control that can take the keyboard focus; TabOrder orders the Tab key's
// walk through the form's controls (the form applies it).
class TWinControl : public TControl {
public:
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int tabOrder);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);

protected:
    using TControl::TControl;

private:
    int tabOrder_ = -1;
    bool tabStop_ = true;
};
