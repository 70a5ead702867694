// The Qt backend's rule for modal windows: when one closes, the form that
// owns it is made active again with its focus where it was. Without a window
// manager nothing else gives the form the keyboard back.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

class TModalScope {
public:
    explicit TModalScope(QWidget* owner) : owner_(owner), focus_(owner ? owner->focusWidget() : nullptr) {}
    ~TModalScope() {
        if (!owner_ || !owner_->isVisible()) return;
        owner_->raise();
        owner_->activateWindow();
        if (focus_) focus_->setFocus(Qt::ActiveWindowFocusReason);
    }
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

private:
    QPointer<QWidget> owner_;
    QPointer<QWidget> focus_;
};
