#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/engine/ui/rect_transform.h"
#include "platform/template/currency/floating_cloud.h"
#include "platform/template/pages/safe_area.h"
#include "platform/template/tween/ease.h"
#include "store_scene.h"
#include "support/engine_fixture.h"

using tmpl::PageController;

class UIStoreShowTest : public EngineTest {
protected:
    void Build(int offers) {
        scene = StoreScene::Build(E(), offers);
        // One entry is added per report, so an empty list means the page never reported opened and
        // two entries would mean it did so twice.
        PageController::PageOpenedEvent().Subscribe(engine::Event<tmpl::Page&>::Handler::FromCallable(
            this, [this](tmpl::Page&) { openedAtFrame.push_back(frame); }));
    }
    void Open() {
        // Reset before the page is shown, so a report made inside ShowPage is noted as frame 0.
        frame = 0;
        PageController::ShowPage<UIStore>();
    }
    void Frame() {
        ++frame;  // first, so a report made during the frame carries its number
        Frames(1);
    }
    static float ScaleOf(engine::SceneObject& object) { return object.GetTransform().localScale.x; }
    float CloseButtonScale() const { return ScaleOf(scene.closeButton->GetSceneObject()); }

    // Frames of 1/60 s since the latest Open(); 0.05 s is 3 frames, 0.2 s is 12, 0.5 s is 30.
    int frame = 0;
    std::vector<int> openedAtFrame;
    StoreScene scene;
};

TEST_F(UIStoreShowTest, FiveOffersPopInEvery0_05sTheCloseButtonAt0_2sAndThePageOpensAt0_5s) {
    Build(5);
    scene.content->anchoredPosition = engine::Vector2(0.0f, 750.0f);  // scrolled down last time
    Open();
    EXPECT_EQ(scene.content->anchoredPosition, engine::Vector2(0.0f, 0.0f)) << "back at the top";
    for (auto* offer : scene.offers) EXPECT_EQ(ScaleOf(*offer), 0.0f);
    EXPECT_EQ(CloseButtonScale(), 0.0f);

    // The last frame at which each still stood at zero is when it starts.
    std::vector<std::optional<int>> offerStart(5);
    std::optional<int> closeStart;
    // Each pass samples before it steps, so a value belongs to the current frame. Offer i waits i
    // * 0.05 s, which is 3 * i frames: the fifth, with i = 4, last stands at zero on frame 12.
    while (frame < 40) {
        for (size_t i = 0; i < 5; ++i) {
            if (ScaleOf(*scene.offers[i]) == 0.0f) offerStart[i] = frame;
        }
        if (CloseButtonScale() == 0.0f) closeStart = frame;
        Frame();
        // Frame 6 is 0.1 s, a third of the first offer's 0.3 s pop-in.
        if (frame == 6) {
            EXPECT_FLOAT_EQ(ScaleOf(*scene.offers[0]), tmpl::Ease::Interpolate(tmpl::Ease::Type::CircOut, 1.0f / 3))
                << "circular-out";
        }
        // The button starts at frame 12, so frame 18 is again 0.1 s into a 0.3 s tween.
        if (frame == 18) {
            EXPECT_FLOAT_EQ(CloseButtonScale(), tmpl::Ease::Interpolate(tmpl::Ease::Type::BackOut, 1.0f / 3))
                << "back-out";
        }
    }

    EXPECT_EQ(offerStart, (std::vector<std::optional<int>>{0, 3, 6, 9, 12}));
    EXPECT_EQ(closeStart, 12);
    // The fifth offer starts at 0.2 s and takes 0.3 s; it lands at 0.5 s, frame 30.
    EXPECT_EQ(openedAtFrame, std::vector<int>{30});
    EXPECT_TRUE(scene.store->IsOpened());
    for (auto* offer : scene.offers) EXPECT_EQ(ScaleOf(*offer), 1.0f);
    EXPECT_EQ(CloseButtonScale(), 1.0f);
}

// A replay kills the offers' tweens, not the close button's: an earlier pop of the button runs
// on beside the new one, and the button ends at full size all the same.
TEST_F(UIStoreShowTest, ReopeningMidAnimationRestartsTheOffersPopInLeavesTheCloseButtonsAndReportsOpenedOnce) {
    struct Case {
        const char* when;
        int reopenAtFrame;
        int buttonMovesByFrame;  // after the reopen, before the new pop's 12 frames of delay
    };
    const Case cases[] = {
        {"before the first close button pop began", 5, 8},  // the first pop begins at its frame 12
        {"with the first close button pop half way", 15, 1},
    };
    for (const Case& c : cases) {
        openedAtFrame.clear();
        Build(5);
        Open();
        for (int i = 0; i < c.reopenAtFrame; ++i) Frame();
        const auto firstTweens = scene.store->AppearTweenCases();

        Open();
        for (const auto& tween : firstTweens) EXPECT_TRUE(tween->IsKilled()) << c.when;
        for (auto* offer : scene.offers) EXPECT_EQ(ScaleOf(*offer), 0.0f) << c.when;
        EXPECT_EQ(CloseButtonScale(), 0.0f) << c.when;

        while (frame < 40) {
            Frame();
            if (frame == c.buttonMovesByFrame) {
                EXPECT_GT(CloseButtonScale(), 0.0f) << c.when << ": the first pop runs on";
            }
            if (frame == 12) {
                EXPECT_EQ(ScaleOf(*scene.offers[4]), 0.0f) << c.when;
            }
        }
        EXPECT_EQ(openedAtFrame, std::vector<int>{30}) << c.when << ": the first show never reports";
        for (auto* offer : scene.offers) EXPECT_EQ(ScaleOf(*offer), 1.0f) << c.when << ": nothing left half-scaled";
        EXPECT_EQ(CloseButtonScale(), 1.0f) << c.when;
        RestartApp();
    }
}

TEST_F(UIStoreShowTest, WithoutOffersThePageReportsOpenedAtOnceAndStillPopsTheCloseButton) {
    Build(0);
    Open();
    EXPECT_EQ(openedAtFrame, std::vector<int>{0});
    EXPECT_TRUE(scene.store->IsOpened());
    EXPECT_EQ(CloseButtonScale(), 0.0f);
    // 30 frames are 0.5 s: the button's 0.2 s wait plus its 0.3 s tween.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(CloseButtonScale(), 1.0f);
}

TEST_F(UIStoreShowTest, OffersAddedAfterCreationAreNotAnimated) {
    Build(2);
    // Placed under the same content as the others, but only after Build, when the store already
    // has its list of two.
    auto& late = E().CreateObject("Late offer", &scene.content->GetSceneObject());
    Open();
    EXPECT_EQ(scene.store->OffersTransforms().size(), 2u);
    EXPECT_EQ(ScaleOf(late), 1.0f);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(openedAtFrame, std::vector<int>{21}) << "0.05 + 0.3 s, after the second offer";
}

TEST_F(UIStoreShowTest, HideStopsThePopInAndHidesThePageWithoutAnOpenedReport) {
    Build(3);
    Open();
    for (int i = 0; i < 5; ++i) Frame();
    scene.store->Hide();
    EXPECT_FALSE(scene.store->IsDisplayed()) << "no hide animation: closed at once";
    EXPECT_FALSE(scene.store->GetSceneObject().ActiveSelf());
    for (const auto& tween : scene.store->AppearTweenCases()) EXPECT_FALSE(tween->IsActive());
    // Runs well past frame 24, where the third offer would have landed (0.1 + 0.3 s) and the page
    // reported opened.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_TRUE(openedAtFrame.empty());
}

TEST_F(UIStoreShowTest, InitialiseKeepsTheSafeAreaAndShowsTheCoins) {
    Build(1);
    EXPECT_EQ(tmpl::SafeArea::RegisteredCount(), 1u);
    EXPECT_EQ(scene.coins->ShownText(), "0");
    // Exactly one listener, so a click runs the close handler once.
    EXPECT_EQ(scene.closeButton->ListenerCount(), 1u);
}

TEST_F(UIStoreShowTest, ACurrencyCloudFliesTheNamedCurrencyToTheCoinsPanel) {
    Build(1);
    auto& offerRect = *scene.offers[0]->GetComponent<engine::RectTransform>();
    int landed = 0;
    scene.store->SpawnCurrencyCloud(offerRect, tmpl::CurrencyType::Coins, 12, [&] { ++landed; });
    ASSERT_EQ(tmpl::FloatingCloud::Flights().size(), 1u);
    const auto& flight = tmpl::FloatingCloud::Flights()[0];
    EXPECT_EQ(flight.key, "Coins");
    EXPECT_EQ(flight.from.Get(), &offerRect);
    EXPECT_EQ(flight.to.Get(), &scene.coins->GetRectTransform());
    EXPECT_EQ(flight.elements, 12);
    EXPECT_EQ(flight.text, "");
    EXPECT_EQ(landed, 0);
    // Slightly longer than the flight, so the landing callback is due by the end.
    Advance(tmpl::FloatingCloud::kFlightSeconds + 0.05);
    EXPECT_EQ(landed, 1);
}

TEST_F(UIStoreShowTest, WithoutACoinsPanelTheCloudIsLoggedAndItsCallbackStillRuns) {
    Build(1);
    scene.store->coinsUI = nullptr;
    int landed = 0;
    scene.store->SpawnCurrencyCloud(*scene.content, tmpl::CurrencyType::Wood, 3, [&] { ++landed; });
    // No time has passed since the call, so the callback ran inside SpawnCurrencyCloud.
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(tmpl::FloatingCloud::Flights().empty());
    EXPECT_EQ(logs->Texts(engine::LogLevel::Error).size(), 1u);
}

// A last offer that goes before it has landed still lets the page settle.
TEST_F(UIStoreShowTest, WhenTheAwaitedLastOfferIsDestroyedMidPopInThePageStillReportsOpened) {
    Build(3);
    Open();
    for (int i = 0; i < 5; ++i) Frame();
    E().Destroy(*scene.offers.back());
    Frame();  // freed at the end of this frame; the tween sees its target gone on the next
    Frame();
    // The report comes as soon as the loss is noticed, not at frame 24, where the third offer
    // would have landed.
    EXPECT_EQ(openedAtFrame, std::vector<int>{7});
    EXPECT_TRUE(scene.store->IsOpened());
}

// The last offer's completion and the close listener end with the page.
TEST_F(UIStoreShowTest, ThePopInAndTheCloseButtonNeverReachAPageThatIsGone) {
    Build(3);
    auto& elsewhere = E().CreateObject("Elsewhere");
    // The last offer and the close button move out of the page, so they outlive it: the awaited
    // tween keeps its target and the button can still be clicked.
    scene.offers.back()->SetParent(&elsewhere);
    scene.closeButton->GetSceneObject().SetParent(&elsewhere);
    Open();
    Frame();
    E().Destroy(scene.store->GetSceneObject());
    for (int i = 0; i < 40; ++i) Frame();  // under ASan: the completion reaches no freed page
    EXPECT_TRUE(openedAtFrame.empty());
    scene.closeButton->Click();  // nor does the listener
    Frame();
}
