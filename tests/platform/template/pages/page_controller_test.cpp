/*
 * Takes pages through hidden, opening, open and closing with a controller whose interface is
 * static. One page opens and closes at once, while the other waits for the test to report the end
 * of its animation, so reports can come late or twice. Page events and hide callbacks write to one
 * list, which shows their order. A second fixture without a ready-made controller checks the
 * canvas scaler and the tablet test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas.h"
#include "platform/template/pages/page_controller.h"
#include "support/engine_fixture.h"

using tmpl::Page;
using tmpl::PageController;

namespace {

// Leaves the animation hooks of Page as they are, and with those a page opens and closes within
// the call.
class PlainPage : public Page {
public:
    int initialised = 0;
    void Initialise() override { ++initialised; }
};

// A page whose animations end when the test says so.
class AnimatedPage : public Page {
public:
    // Counts how often each animation is started, which tells a replay from a request that was
    // merely accepted.
    int shows = 0;
    int hides = 0;
    void PlayShowAnimation() override { ++shows; }
    void PlayHideAnimation() override { ++hides; }
    void FinishShow() { PageController::OnPageOpened(*this); }
    void FinishHide() { PageController::OnPageClosed(*this); }
};

// Is never added to the scene, so the controller has no page of this type.
class UnregisteredPage : public Page {};

}  // namespace

class PageControllerTest : public EngineTest {
protected:
    PageControllerTest() {
        auto& root = E().CreateObject("UI");
        controller = &root.AddComponent<PageController>();
        plain = &E().CreateObject("Plain", &root).AddComponent<PlainPage>();
        auto& animatedObject = E().CreateObject("Animated", &root);
        // Switched off before Initialise, so the page is found only if the search includes
        // inactive objects.
        animatedObject.SetActive(false);
        animated = &animatedObject.AddComponent<AnimatedPage>();
        // The pages are built first because Initialise collects those under its root.
        controller->Initialise();

        // Handler is declared further down; that works because member function bodies see the
        // whole class.
        PageController::PageOpenedEvent().Subscribe(
            Handler::FromCallable(&events, [this](Page& page) { events.push_back("opened " + page.GetName()); }));
        PageController::PageClosedEvent().Subscribe(
            Handler::FromCallable(&events, [this](Page& page) { events.push_back("closed " + page.GetName()); }));
    }

    // Records into the same list as the page events, so tests can check their order.
    std::function<void()> Note(std::string what) {
        return [this, what] { events.push_back(what); };
    }

    using Handler = engine::Event<Page&>::Handler;
    PageController* controller = nullptr;
    PlainPage* plain = nullptr;
    AnimatedPage* animated = nullptr;
    std::vector<std::string> events;
};

TEST_F(PageControllerTest, InitialiseRegistersEveryPageUnderTheRootOnceAndHidesThem) {
    // This is the second call, after the one in the fixture, and the page must not be initialised
    // again.
    controller->Initialise();
    EXPECT_EQ(plain->initialised, 1);
    EXPECT_EQ(PageController::Pages().size(), 2u) << "the inactive page is found too";
    EXPECT_EQ(PageController::GetPage<AnimatedPage>(), animated);
    // The fixture never switched this page off, so Initialise did.
    EXPECT_FALSE(plain->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(animated->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(PageController::IsPageDisplayed<PlainPage>());
}

TEST_F(PageControllerTest, APageWithoutAnimationsOpensAndClosesAtOnce) {
    PageController::ShowPage<PlainPage>();
    EXPECT_TRUE(plain->IsOpened());
    EXPECT_TRUE(plain->GetSceneObject().ActiveSelf());

    PageController::HidePage<PlainPage>(Note("hidden"));
    EXPECT_EQ(plain->GetState(), Page::State::Hidden);
    EXPECT_FALSE(plain->GetSceneObject().ActiveSelf());
    // The closed event comes before the callback of the hide.
    EXPECT_EQ(events, (std::vector<std::string>{"opened Plain", "closed Plain", "hidden"}));
}

TEST_F(PageControllerTest, AnAnimatedPageIsOpenOrClosedOnlyWhenItReports) {
    PageController::ShowPage<AnimatedPage>();
    EXPECT_EQ(animated->GetState(), Page::State::Opening);
    EXPECT_TRUE(animated->GetSceneObject().ActiveSelf()) << "on screen while its show animation plays";
    EXPECT_EQ(animated->shows, 1);
    animated->FinishShow();
    EXPECT_TRUE(animated->IsOpened());

    PageController::HidePage<AnimatedPage>(Note("first"));
    // The closing already under way serves this hide too: its callback is queued behind the first,
    // and both run once the page is closed.
    PageController::HidePage<AnimatedPage>(Note("second"));
    EXPECT_EQ(animated->hides, 1) << "a second hide while closing does not replay the animation";
    EXPECT_EQ(animated->GetState(), Page::State::Closing);
    EXPECT_TRUE(animated->GetSceneObject().ActiveSelf());

    animated->FinishHide();
    EXPECT_FALSE(animated->GetSceneObject().ActiveSelf());
    EXPECT_EQ(events, (std::vector<std::string>{"opened Animated", "closed Animated", "first", "second"}));
}

TEST_F(PageControllerTest, ReportsOfOvertakenAnimationsAreIgnored) {
    // Hidden while still opening: the show animation's late report changes nothing.
    PageController::ShowPage<AnimatedPage>();
    // The page goes from opening straight to closing, so its opened event is never sent.
    PageController::HidePage<AnimatedPage>();
    animated->FinishHide();
    // The page is hidden by now; acting on this report would mark a page as open that is not on
    // screen.
    animated->FinishShow();
    EXPECT_EQ(animated->GetState(), Page::State::Hidden);

    // Reopened while closing: the show animation plays again, the hide is dropped.
    PageController::ShowPage<AnimatedPage>();
    animated->FinishShow();
    PageController::HidePage<AnimatedPage>(Note("dropped hide"));
    PageController::ShowPage<AnimatedPage>();
    // One for the opening that was cut off, one for the full opening, and one for the reopening.
    EXPECT_EQ(animated->shows, 3);
    // Comes while the page is opening again. Obeying it would take the page off the screen in the
    // middle of its show animation.
    animated->FinishHide();
    EXPECT_EQ(animated->GetState(), Page::State::Opening);
    EXPECT_TRUE(animated->GetSceneObject().ActiveSelf());

    // The closing is from the first half and the opening from the second. The note "dropped hide"
    // is missing because reopening discards the callback along with the hide.
    EXPECT_EQ(events, (std::vector<std::string>{"closed Animated", "opened Animated"}));
}

TEST_F(PageControllerTest, ReopeningAnOpeningPageReplaysItsShowAnimation) {
    PageController::ShowPage<AnimatedPage>();
    PageController::ShowPage<AnimatedPage>();
    EXPECT_EQ(animated->shows, 2);
    animated->FinishShow();
    // Two animations were started, so two reports come in; the first opens the page and the second
    // finds it already open.
    animated->FinishShow();
    EXPECT_EQ(events, (std::vector<std::string>{"opened Animated"}));
}

TEST_F(PageControllerTest, HidingAHiddenOrUnknownPageStillRunsTheCallback) {
    // No closed event is sent, as the page was not showing, but code waiting for the callback can
    // still go on.
    PageController::HidePage<PlainPage>(Note("hidden already"));
    PageController::HidePage<UnregisteredPage>(Note("unknown"));
    PageController::ShowPage<UnregisteredPage>();
    EXPECT_EQ(events, (std::vector<std::string>{"hidden already", "unknown"}));
    EXPECT_EQ(logs->Count("Cannot hide page UnregisteredPage: it is not registered"), 1u);
    EXPECT_EQ(logs->Count("Cannot show page UnregisteredPage: it is not registered"), 1u);
}

TEST_F(PageControllerTest, AHiddenPagesButtonsCannotBePressed) {
    auto& button = E().CreateObject("Close", &plain->GetSceneObject()).AddComponent<engine::Button>();
    int clicks = 0;
    button.AddClickListener([&] { ++clicks; });
    // The button sits under a page that Initialise has hidden, so the click is refused and its
    // listener does not run; the final count of 1 confirms it.
    EXPECT_FALSE(button.Click());
    PageController::ShowPage<PlainPage>();
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(clicks, 1);
}

// Starts without a controller, because the first check needs a moment when none exists.
class PageControllerScreenTest : public EngineTest {};

TEST_F(PageControllerScreenTest, TheCanvasScalerIsTheOneOnTheControllersObject) {
    EXPECT_FALSE(PageController::GetCanvasScaler());
    auto& root = E().CreateObject("UI");
    // Added before the controller, so that there is a scaler on the object for it to pick up.
    auto& scaler = root.AddComponent<engine::CanvasScaler>();
    root.AddComponent<PageController>();
    EXPECT_EQ(PageController::GetCanvasScaler().Get(), &scaler);

    auto& bare = E().CreateObject("Other UI");
    bare.AddComponent<PageController>();
    EXPECT_EQ(PageController::GetCanvasScaler().Get(), bare.GetComponent<engine::CanvasScaler>())
        << "a controller without a scaler gets one, and the newest interface's is used";
}

// What counts is the long side over the short side. The phones give 1.78 and 2.22, the tablets
// 1.33 and 1.6, so the limit lies between 1.6 and 1.78. A screen of size zero has no ratio and
// counts as no tablet.
TEST_F(PageControllerScreenTest, TabletsAreTheLessElongatedScreens) {
    struct Case {
        int width, height;
        bool tablet;
    };
    const Case cases[] = {
        {1080, 1920, false}, {1080, 2400, false}, {1920, 1080, false},  // phones, either way up
        {1536, 2048, true},  {1600, 2560, true},  {2048, 1536, true},   // 4:3 and 16:10
        {0, 0, false},
    };
    for (const Case& c : cases) {
        E().GetDevice().SetScreen({c.width, c.height, 420.0f});
        EXPECT_EQ(PageController::IsTablet(), c.tablet) << c.width << "x" << c.height;
    }
    // The screen is still the 0x0 of the last case, which gave false, so the override wins over
    // the measurement.
    PageController::OverrideTablet(true);
    EXPECT_TRUE(PageController::IsTablet());
}
