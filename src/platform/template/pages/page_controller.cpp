/*
 * Keeps the known pages in one class-level PageSystem and drives each through its states. ShowPage
 * and HidePage set the state first and then start the page's animation; its report comes back
 * through OnPageOpened or OnPageClosed, which act only while the state still fits. A page without
 * an animation reports inside the play call, so a show or hide may be finished by the time it
 * returns.
 */
#include "platform/template/pages/page_controller.h"

#include <algorithm>

#include "platform/engine/class_state.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

namespace tmpl {

namespace {

struct PageSystem {
    std::vector<engine::Ref<Page>> pages;
    engine::Ref<engine::CanvasScaler> scaler;
    std::optional<bool> tabletOverride;
    engine::Event<Page&> opened;
    engine::Event<Page&> closed;
};

PageSystem& System() { return engine::ClassState<PageSystem>::Get(); }

// Goes depth first, an object's own pages before those of its children. Pages register in this
// order, and GetPage returns the first one that matches.
void CollectPages(engine::SceneObject& object, std::vector<Page*>& found) {
    for (Page* page : object.GetComponents<Page>()) found.push_back(page);
    for (engine::SceneObject* child : object.GetChildren()) CollectPages(*child, found);
}

}  // namespace

void PageController::OnCreate() {
    auto* scaler = GetSceneObject().GetComponent<engine::CanvasScaler>();
    if (!scaler) scaler = &GetSceneObject().AddComponent<engine::CanvasScaler>();
    // The latest interface wins: after a scene load the new root's scaler is the one in use.
    System().scaler = engine::Ref<engine::CanvasScaler>(scaler);
}

void PageController::Initialise() {
    // Only pages below the root: hiding one on the root itself would hide the whole interface.
    std::vector<Page*> found;
    for (engine::SceneObject* child : GetSceneObject().GetChildren()) CollectPages(*child, found);
    for (Page* page : found) RegisterPage(*page);
}

void PageController::RegisterPage(Page& page) {
    Register(page);
    if (!page.IsDisplayed()) page.GetSceneObject().SetActive(false);
}

void PageController::Register(Page& page) {
    auto& pages = System().pages;
    // Destroyed pages leave empty references behind, which are dropped before the search.
    std::erase_if(pages, [](const engine::Ref<Page>& p) { return !p; });
    if (std::find(pages.begin(), pages.end(), &page) == pages.end()) pages.emplace_back(&page);
    if (!page.initialised_) {
        // Set before the call, so an Initialise that shows or registers its own page does not run
        // a second time.
        page.initialised_ = true;
        page.Initialise();
    }
}

std::vector<Page*> PageController::Pages() {
    std::vector<Page*> live;
    for (const auto& page : System().pages) {
        if (page) live.push_back(page.Get());
    }
    return live;
}

void PageController::ShowPage(Page& page) {
    Register(page);
    // The hide being replaced will not finish, so its callbacks must not run at the end of a later
    // one.
    page.onHidden_.clear();
    page.state_ = Page::State::Opening;
    page.GetSceneObject().SetActive(true);
    page.PlayShowAnimation();
}

void PageController::HidePage(Page& page, std::function<void()> onHidden) {
    if (page.state_ == Page::State::Hidden) {
        if (onHidden) onHidden();
        return;
    }
    if (onHidden) page.onHidden_.push_back(std::move(onHidden));
    // A second hide while closing only adds its callback; the animation is not started again.
    if (page.state_ == Page::State::Closing) return;
    page.state_ = Page::State::Closing;
    page.PlayHideAnimation();
}

void PageController::OnPageOpened(Page& page) {
    // A page hidden while opening is already Closing here, so its late opened report changes
    // nothing.
    if (page.state_ != Page::State::Opening) return;
    page.state_ = Page::State::Opened;
    System().opened.Raise(page);
}

void PageController::OnPageClosed(Page& page) {
    if (page.state_ != Page::State::Closing) return;
    page.state_ = Page::State::Hidden;
    page.GetSceneObject().SetActive(false);
    // Taken out before anything is notified: a listener or callback may show or hide this page
    // again, which changes onHidden_ while the loop runs.
    const auto callbacks = std::move(page.onHidden_);
    page.onHidden_.clear();
    System().closed.Raise(page);
    for (const auto& callback : callbacks) callback();
}

engine::Event<Page&>& PageController::PageOpenedEvent() { return System().opened; }

engine::Event<Page&>& PageController::PageClosedEvent() { return System().closed; }

engine::Ref<engine::CanvasScaler> PageController::GetCanvasScaler() { return System().scaler; }

bool PageController::IsTablet() {
    const auto& forced = System().tabletOverride;
    if (forced) return *forced;
    const auto& screen = engine::Engine::Current().GetDevice().Screen();
    const float shortSide = static_cast<float>(std::min(screen.width, screen.height));
    const float longSide = static_cast<float>(std::max(screen.width, screen.height));
    // Comparing long to short side makes the result the same in portrait and landscape: 1536 x
    // 2048 gives 1.33, a tablet, and 1080 x 1920 gives 1.78, a phone. A screen without size counts
    // as a phone and is never divided by.
    return shortSide > 0.0f && longSide / shortSide < 1.7f;
}

void PageController::OverrideTablet(std::optional<bool> isTablet) { System().tabletOverride = isTablet; }

}  // namespace tmpl
