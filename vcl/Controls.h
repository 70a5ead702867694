// Base classes of the window layer: components with an owner and a name,
// and controls with a place, a size and a font inside a form.
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Graphics.h"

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

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }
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

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TRect&) const = default;
};

struct TSize {
    int Width = 0, Height = 0;
    bool operator==(const TSize&) const = default;
};

class TForm;
class TControlImpl;

// A control placed in a form's client area; coordinates are in pixels at
// 96 dpi. Font applies when ParentFont is false, the form's font otherwise.
class TControl : public TComponent {
public:
    ~TControl() override;

    TForm* Parent() const { return parent_; }

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    TRect BoundsRect() const { return bounds_; }
    virtual void SetBounds(int left, int top, int width, int height);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // The toolkit's object (QWidget*, HWND), for test drivers only.
    void* Handle() const;

    // Called by the form when its own font changes.
    void ParentFontChanged();

protected:
    friend class TForm;    // applies the tab order to the controls' impls
    friend class TLabel;   // names its focus control's impl
    // The concrete control creates its impl and hands it over at once.
    TControl(TForm* parent, std::unique_ptr<TControlImpl> impl);
    TControlImpl& ControlImpl() const { return *impl_; }
    void ApplyFont();
    // After the effective font reached the toolkit.
    virtual void FontApplied() {}

private:
    TForm* parent_;
    std::unique_ptr<TControlImpl> impl_;
    TRect bounds_;
    TFont font_;
    bool parentFont_ = true;
    bool visible_ = true;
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
