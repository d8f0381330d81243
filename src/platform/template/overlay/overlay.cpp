/*
 * Runs show, hide and clear requests through one panel and keeps the flags that tell callers what
 * the screen is doing. A show or hide that reaches a panel takes a new number from generation_,
 * and the completion given to the panel carries that number, so one that arrives after a later
 * request does nothing. The state lives in one class-level instance, and operations reach the
 * panel through Panel(), which finds out whether it still exists.
 */
#include "platform/template/overlay/overlay.h"

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace tmpl {

Overlay& Overlay::Class() { return engine::ClassState<Overlay>::Get(); }

// A component panel is returned only while its lifetime object exists and is marked alive. A panel
// that is no engine object has no such check, so it must outlive its use here.
IOverlayPanel* Overlay::Panel() {
    Overlay& overlay = Class();
    if (overlay.panelIsObject_) {
        const auto life = overlay.panelLife_.lock();
        if (!life || !life->alive.load(std::memory_order_acquire)) return nullptr;
    }
    return overlay.panel_;
}

bool Overlay::HasPanel() { return Panel() != nullptr; }

void Overlay::Init(IOverlayPanel& panel) {
    Overlay& overlay = Class();
    overlay.panel_ = &panel;
    const auto* object = dynamic_cast<const engine::Object*>(&panel);
    overlay.panelIsObject_ = object != nullptr;
    overlay.panelLife_ = object ? object->GetLifetime() : nullptr;
    // Completions still held by an earlier panel no longer match and are ignored.
    ++overlay.generation_;
    overlay.covering_ = overlay.loading_ = overlay.busy_ = false;
    panel.Initialise();
    panel.SetState(false);
    panel.SetLoadingState(false);
}

void Overlay::Record(Request::Kind kind, float duration, bool showLoading) {
    Class().requests_.push_back(Request{kind, duration, showLoading, engine::Time::RealTime()});
}

void Overlay::Show(float duration, std::function<void()> onCompleted, bool showLoading) {
    Record(Request::Kind::Show, duration, showLoading);
    IOverlayPanel* panel = Panel();
    if (!panel) {
        engine::Log::Warning("The overlay has no panel; its show completes at once");
        if (onCompleted) onCompleted();
        return;
    }
    Overlay& overlay = Class();
    const unsigned request = ++overlay.generation_;
    // The flags are set before the panel is called, because a zero-length show can complete inside
    // that call and must find busy_ set in order to clear it.
    overlay.busy_ = true;
    overlay.covering_ = true;
    panel->SetState(true);
    panel->Show(duration, [request, onCompleted = std::move(onCompleted)] {
        Overlay& self = Class();
        // If this show took number 5 and a hide then took 6, the late completion finds 6 and
        // leaves the hide's flags alone.
        if (self.generation_ != request) return;
        self.busy_ = false;
        if (onCompleted) onCompleted();
    });
    // The completion may already have run and asked for something else (a zero-length show
    // whose completion hides at once); the loading animation belongs to this show only.
    if (showLoading && overlay.generation_ == request) {
        overlay.loading_ = true;
        panel->SetLoadingState(true);
    }
}

void Overlay::Hide(float duration, std::function<void()> onCompleted) {
    Record(Request::Kind::Hide, duration, false);
    IOverlayPanel* panel = Panel();
    if (!panel) {
        engine::Log::Warning("The overlay has no panel; its hide completes at once");
        if (onCompleted) onCompleted();
        return;
    }
    Overlay& overlay = Class();
    const unsigned request = ++overlay.generation_;
    overlay.busy_ = true;
    panel->Hide(duration, [request, onCompleted = std::move(onCompleted)] {
        Overlay& self = Class();
        if (self.generation_ != request) return;
        self.busy_ = false;
        self.covering_ = false;
        self.loading_ = false;
        // Looked up again because the panel may have been destroyed while the hide ran.
        if (IOverlayPanel* current = Panel()) {
            current->SetState(false);
            current->SetLoadingState(false);
        }
        // Runs last, so a completion that starts a new show is not undone by the steps above.
        if (onCompleted) onCompleted();
    });
}

void Overlay::Clear() {
    Record(Request::Kind::Clear, 0.0f, false);
    Overlay& overlay = Class();
    // Outdates the completion of a running show or hide. covering_ and loading_ stay as they are,
    // since the panel stops where it is.
    ++overlay.generation_;
    overlay.busy_ = false;
    if (IOverlayPanel* panel = Panel()) panel->Clear();
}

bool Overlay::IsCovering() { return Class().covering_; }

bool Overlay::IsLoadingShown() { return Class().loading_; }

bool Overlay::IsBusy() { return Class().busy_; }

const std::vector<Overlay::Request>& Overlay::Requests() { return Class().requests_; }

}  // namespace tmpl
