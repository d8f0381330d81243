#pragma once
// The page system: shows and hides the interface's pages by type, hears their opened and
// closed reports, and holds the interface's canvas scaler and the tablet flag.
//
// The controller is a component on the interface's root object (its canvas scaler is the
// one there; one is added when missing). The page operations and queries are class-level,
// so pages and game code reach them without a reference; pages are known once registered,
// by Initialise() for the pages under the controller or by RegisterPage().
//
// A page moves Hidden -> Opening (object activated, PlayShowAnimation) -> Opened (its
// opened report) -> Closing (PlayHideAnimation) -> Hidden (its closed report; object
// deactivated, hide callbacks run). A report that does not fit the page's state comes from
// an animation that was overtaken (the page was reopened or hidden meanwhile) and is
// ignored.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/ui/canvas.h"
#include "platform/template/pages/page.h"
#include "platform/template/pages/type_label.h"

namespace tmpl {

class PageController : public engine::Component {
public:
    // Registers every page under this object (inactive ones too): see RegisterPage.
    void Initialise();

    // --- class-level ------------------------------------------------------------------------
    // Makes a page known, initialises it once, and hides it unless it is on screen (shown
    // through the controller). Registering again changes nothing.
    static void RegisterPage(Page& page);

    // The registered page of the type, or null.
    template <class T>
    static T* GetPage() {
        for (Page* page : Pages()) {
            if (auto* typed = dynamic_cast<T*>(page)) return typed;
        }
        return nullptr;
    }
    template <class T>
    static bool IsPageDisplayed() {
        const T* page = GetPage<T>();
        return page && page->IsDisplayed();
    }

    // Shows the page, replaying its show animation when it is already on screen. A page
    // that was closing opens again, and the callbacks of that hide are dropped.
    template <class T>
    static void ShowPage() {
        if (T* page = Find<T>("show")) ShowPage(*page);
    }
    static void ShowPage(Page& page);

    // Hides the page; `onHidden` (may be empty) runs once it has closed, at once when it is
    // hidden already.
    template <class T>
    static void HidePage(std::function<void()> onHidden = {}) {
        if (T* page = Find<T>("hide")) {
            HidePage(*page, std::move(onHidden));
        } else if (onHidden) {
            onHidden();
        }
    }
    static void HidePage(Page& page, std::function<void()> onHidden = {});

    // The reports pages make when their animations have finished.
    static void OnPageOpened(Page& page);
    static void OnPageClosed(Page& page);

    // Raised after a page's opened / closed report took effect.
    static engine::Event<Page&>& PageOpenedEvent();
    static engine::Event<Page&>& PageClosedEvent();

    // The canvas scaler of the interface's root; empty before a controller exists.
    static engine::Ref<engine::CanvasScaler> GetCanvasScaler();
    // A tablet screen is less elongated than a phone's: its long side is less than 1.7
    // times its short side (4:3 and 16:10 are tablets, 16:9 and longer are phones). Read
    // from the device's screen unless overridden.
    static bool IsTablet();
    static void OverrideTablet(std::optional<bool> isTablet);

    static std::vector<Page*> Pages();

protected:
    void OnCreate() override;

private:
    static void Register(Page& page);

    template <class T>
    static T* Find(const char* action) {
        T* page = GetPage<T>();
        if (!page) engine::Log::Error("Cannot " + std::string(action) + " page " + TypeLabel<T>() + ": it is not registered");
        return page;
    }
};

}  // namespace tmpl
