// RunWithModals' bookkeeping, the same for every driver: each modal window
// not seen before gets the next step; one no step is left for, or one still
// open 10 s after its step, is dismissed and reported in Unexpected.
#pragma once

#include "WindowDriver.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace WindowDriver {

// W is the toolkit's window (HWND, QWidget*); Held how the run keeps the
// last one seen (QPointer, so that a window freed is never the next one).
template <class W, class Held = W>
class TModalRun {
public:
    // What the driver does to a window.
    struct TActions {
        std::function<void(W, const TModalStep&)> Answer;   // runs the step on it
        std::function<void(W)> Dismiss;
        std::function<std::string(W)> Describe;
        // A new window the driver answers itself, with no step (optional).
        std::function<bool(W)> Intercept;
    };

    static constexpr long long LeftOpenMs = 10000;

    explicit TModalRun(std::vector<TModalStep> steps) : steps_(std::move(steps)) {}

    // From the driver's timer, with the modal window on top; nowMs from any
    // steady clock.
    void Visit(W top, long long nowMs, const TActions& act) {
        if (top != current_) {
            current_ = top;
            since_ = nowMs;
            if (act.Intercept && act.Intercept(top)) return;
            if (next_ < steps_.size()) {
                const TModalStep step = steps_[next_++];
                ++report_.StepsRun;
                act.Answer(top, step);
            } else {
                report_.Unexpected.push_back("no step left for " + act.Describe(top));
                act.Dismiss(top);
            }
        } else if (nowMs - since_ > LeftOpenMs) {
            report_.Unexpected.push_back("left open after its step: " + act.Describe(top));
            since_ = nowMs;
            act.Dismiss(top);
        }
    }

    const TModalReport& Report() const { return report_; }

private:
    std::vector<TModalStep> steps_;
    std::size_t next_ = 0;
    Held current_{};
    long long since_ = 0;
    TModalReport report_;
};

}  // namespace WindowDriver
