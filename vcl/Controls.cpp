// Components, controls and their font and place, whatever the backend.
#include "vcl/Controls.h"

#include "vcl/Backend.h"
#include "vcl/Forms.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents() {
    // Each one removes itself from components_ as it goes.
    while (!components_.empty()) delete components_.back();
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
    for (TComponent* c : components_)
        if (c->Name() == name) return c;
    return nullptr;
}

TControl::TControl(TForm* parent, std::unique_ptr<TControlImpl> impl)
    : TComponent(parent), parent_(parent), impl_(std::move(impl)), font_(parent->Font()) {
    parent_->AddControl(this);
    impl_->SetBounds(bounds_);
    ApplyFont();
}

TControl::~TControl() { parent_->RemoveControl(this); }

void TControl::SetBounds(int left, int top, int width, int height) {
    bounds_ = {left, top, width, height};
    impl_->SetBounds(bounds_);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parentFont_ = false;
    ApplyFont();
}

void TControl::SetParentFont(bool parentFont) {
    parentFont_ = parentFont;
    ApplyFont();
}

void TControl::ParentFontChanged() {
    if (parentFont_) ApplyFont();
}

void TControl::ApplyFont() {
    impl_->SetFont(parentFont_ ? parent_->Font() : font_);
    FontApplied();
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    impl_->SetVisible(visible);
}

void* TControl::Handle() const { return impl_->Handle(); }

void TWinControl::SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }

void TWinControl::SetTabStop(bool tabStop) {
    tabStop_ = tabStop;
    static_cast<TWinControlImpl&>(ControlImpl()).SetTabStop(tabStop);
}
