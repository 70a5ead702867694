// Components, controls and their font and place, whatever the backend.
#include "vcl/Controls.h"

#include "vcl/Backend.h"

#include <algorithm>
#include <climits>

// Two lists tie the objects together: components_ in the owner decides who frees whom, controls_
// in the parent decides who gets the form's font and a tab place. A control's parent is also its
// owner, so it enters both on construction and leaves both on destruction. Places and fonts are
// kept here, then pushed to the impl.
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

// Searches direct components only; among equal names the first created wins.
TComponent* TComponent::FindComponent(const AnsiString& name) const {
    for (TComponent* c : components_)
        if (c->Name() == name) return c;
    return nullptr;
}

void TControlParent::SetControlsFont(const TFont& font) {
    // Stored before the loop, because ApplyFont reads it back through the parent.
    font_ = font;
    for (TControl* c : controls_) c->ParentFontChanged();
}

std::vector<TWinControlImpl*> TControlParent::TabStops() const {
    std::vector<TWinControl*> stops;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->TabStop()) stops.push_back(w);
    // Equal or missing orders keep creation order.
    std::stable_sort(stops.begin(), stops.end(), [](TWinControl* a, TWinControl* b) {
        // A negative order counts as INT_MAX: 2, -1, 0 come out as 0, 2, -1.
        return (a->TabOrder() < 0 ? INT_MAX : a->TabOrder()) < (b->TabOrder() < 0 ? INT_MAX : b->TabOrder());
    });
    std::vector<TWinControlImpl*> order;
    for (TWinControl* w : stops) order.push_back(&static_cast<TWinControlImpl&>(w->ControlImpl()));
    return order;
}

TControl::TControl(TControlParent* parent, std::unique_ptr<TControlImpl> impl)
    : TComponent(parent), parent_(parent), impl_(std::move(impl)), font_(parent->Font()) {
    parent_->controls_.push_back(this);
    impl_->SetBounds(bounds_);
    // FontApplied runs as TControl's empty version here, since the derived part is not built yet.
    ApplyFont();
}

TControl::~TControl() {
    // The parent's list must still exist, so a parent calls DestroyComponents before its own
    // members go.
    auto& controls = parent_->controls_;
    controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
}

void TControl::SetBounds(int left, int top, int width, int height) {
    bounds_ = {left, top, width, height};
    impl_->SetBounds(bounds_);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    // Cleared first, or ApplyFont would choose the parent's font again.
    parentFont_ = false;
    ApplyFont();
}

void TControl::ParentFontChanged() {
    if (parentFont_) ApplyFont();
}

void TControl::ApplyFont() {
    impl_->SetFont(parentFont_ ? parent_->Font() : font_);
    FontApplied();
}

void* TControl::Handle() const { return impl_->Handle(); }

void TWinControl::SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }

void TWinControl::SetTabStop(bool tabStop) {
    tabStop_ = tabStop;
    static_cast<TWinControlImpl&>(ControlImpl()).SetTabStop(tabStop);
}
