/*
 * Drives a SwapOverlayPanel through its slides and checks the size its strip gets, where the strip
 * stands and which callbacks run. The fixture builds a canvas, a strip with an image and a loading
 * object by hand. A test then sets the screen, gives the panel a gradient and calls Initialise,
 * which works out the strip's size and resting place from them, so both have to be in place first.
 * Afterwards tests read the strip's height through Y() and the callbacks from the shared events
 * list. One test goes through tmpl::Overlay, the others call the panel directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/template/overlay/overlay.h"
#include "platform/template/pages/page_controller.h"
#include "support/engine_fixture.h"
#include "ui/swap_overlay_panel.h"

using engine::GradientAlphaKey;
using engine::Vector2;

namespace {
// Black at the strip's bottom to white at its top, with the given alpha keys.
engine::Gradient Curtain(std::vector<GradientAlphaKey> alphaKeys) {
    engine::Gradient gradient;
    // A key holds its value first and its position second, with 0 at the bottom and 1 at the top.
    // Alpha keys are written the same way, so {1.0f, 0.25f} means opaque a quarter of the way up.
    gradient.colorKeys = {{engine::Color{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f}, {engine::Color{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f}};
    gradient.alphaKeys = std::move(alphaKeys);
    return gradient;
}
// The opaque band is the whole strip here, so a 1920-unit screen needs a strip of just 1920 units.
const std::vector<GradientAlphaKey> kOpaqueEndToEnd{{1.0f, 0.0f}, {1.0f, 1.0f}};
}  // namespace

class SwapOverlayPanelTest : public EngineTest {
protected:
    // The page controller is made first because SetScreen reaches its canvas scaler through a
    // static call. Initialise is left to the tests, which can still change the screen, the
    // gradient or the image before it runs.
    SwapOverlayPanelTest() {
        auto& ui = E().CreateObject("UI");
        ui.AddComponent<tmpl::PageController>();
        auto& overlay = E().CreateObject("Swap overlay");
        canvas = &overlay.AddComponent<engine::Canvas>();
        auto& stripObject = E().CreateObject("Strip", &overlay);
        strip = &stripObject.AddComponent<engine::RectTransform>();
        auto& loading = E().CreateObject("Loading", &overlay);
        panel = &overlay.AddComponent<SwapOverlayPanel>();
        panel->image = engine::Ref<engine::RawImage>(&stripObject.AddComponent<engine::RawImage>());
        panel->loadingObject = engine::Ref<engine::SceneObject>(&loading);
        panel->gradient = Curtain(kOpaqueEndToEnd);
    }

    // The screen as the canvas and the page controller's scaler see it.
    void SetScreen(Vector2 reference, Vector2 pixels, bool tablet) {
        // The reference resolution sets the canvas units and the pixel rectangle sets the aspect
        // ratio. The tablet flag decides which side of the reference is kept, width for a phone
        // and height for a tablet.
        tmpl::PageController::GetCanvasScaler()->referenceResolution = reference;
        canvas->pixelRect = engine::PixelRect{0.0f, 0.0f, pixels.x, pixels.y};
        tmpl::PageController::OverrideTablet(tablet);
    }
    // A phone whose screen is 1920 canvas units tall.
    void InitialiseOnAPhone(std::vector<GradientAlphaKey> alphaKeys = kOpaqueEndToEnd) {
        SetScreen({1080.0f, 1920.0f}, {1080.0f, 1920.0f}, false);
        panel->gradient = Curtain(std::move(alphaKeys));
        panel->Initialise();
    }
    // Upwards is positive: plus one strip height is parked above the screen, minus one is hidden
    // below it.
    float Y() const { return strip->anchoredPosition.y; }
    std::function<void()> Note(std::string what) {
        // The text is copied into the callback, which may run long after Note has returned.
        return [this, what] { events.push_back(what); };
    }

    engine::Canvas* canvas = nullptr;
    engine::RectTransform* strip = nullptr;
    SwapOverlayPanel* panel = nullptr;
    std::vector<std::string> events;
};

// One row of the sizing table: a screen, a curtain and the outcome. The size is that of the whole
// strip in canvas units, centerY is the height at which a show comes to rest, and warnings is the
// exact number Initialise logs.
struct SizingCase {
    const char* name;
    Vector2 reference;
    Vector2 pixels;
    bool tablet;
    std::vector<GradientAlphaKey> alphaKeys;
    Vector2 size;
    float centerY;
    size_t warnings;
};

class SwapOverlayPanelSizingTest : public SwapOverlayPanelTest, public ::testing::WithParamInterface<SizingCase> {};

// The strip height is the screen height divided by the opaque share of the gradient, and the width
// is the screen width plus 10. A band from 0.25 to 0.75 is half the strip, so 1920 / 0.5 gives
// 3840. The center is the distance of the band's middle from the strip's middle times the height:
// for a band from 0.5 to 1 that is (0.75 - 0.5) * 3840 = 960.
TEST_P(SwapOverlayPanelSizingTest, MakesTheOpaqueBandOneScreenTallAndParksTheStripAbove) {
    const auto& c = GetParam();
    SetScreen(c.reference, c.pixels, c.tablet);
    panel->gradient = Curtain(c.alphaKeys);
    panel->Initialise();

    EXPECT_FLOAT_EQ(panel->Size().x, c.size.x);
    EXPECT_FLOAT_EQ(panel->Size().y, c.size.y);
    EXPECT_FLOAT_EQ(panel->Center().x, 0.0f);
    EXPECT_FLOAT_EQ(panel->Center().y, c.centerY);
    EXPECT_EQ(strip->sizeDelta, panel->Size());
    EXPECT_EQ(strip->anchoredPosition, Vector2(0.0f, c.size.y)) << "fully above the screen";
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).size(), c.warnings);
    EXPECT_TRUE(logs->Texts(engine::LogLevel::Error).empty());
}

// The tablet keeps 1920 units of height, so its width is 1920 * 1536 / 2048 = 1440, plus 10. Where
// the last key is 0.999 the band ends at 0.5 and the height is 1920 / 0.25 = 7680. A single opaque
// point makes a band of no height, which nothing can be divided by, so the strip falls back to one
// screen and a warning is logged.
INSTANTIATE_TEST_SUITE_P(
    Gradients, SwapOverlayPanelSizingTest,
    ::testing::Values(
        SizingCase{"PhoneKeepsTheReferenceWidth", {1080, 1920}, {1080, 2400}, false, kOpaqueEndToEnd, {1090, 2400}, 0, 0},
        SizingCase{"TabletKeepsTheReferenceHeight", {1080, 1920}, {1536, 2048}, true, kOpaqueEndToEnd, {1450, 1920}, 0, 0},
        SizingCase{"BandCentredOnTheStrip",
                   {1080, 1920}, {1080, 1920}, false,
                   {{0.0f, 0.0f}, {1.0f, 0.25f}, {1.0f, 0.75f}, {0.0f, 1.0f}}, {1090, 3840}, 0, 0},
        SizingCase{"BandInTheUpperHalf",
                   {1080, 1920}, {1080, 1920}, false,
                   {{0.0f, 0.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}}, {1090, 3840}, 0.25f * 3840, 0},
        SizingCase{"OnlyExactlyOpaqueKeysCount",
                   {1080, 1920}, {1080, 1920}, false,
                   {{0.0f, 0.0f}, {1.0f, 0.25f}, {1.0f, 0.5f}, {0.999f, 1.0f}}, {1090, 7680}, -0.125f * 7680, 0},
        SizingCase{"NoOpaqueKeyGivesOneScreen",
                   {1080, 1920}, {1080, 1920}, false,
                   {{0.0f, 0.0f}, {0.9f, 0.5f}, {0.0f, 1.0f}}, {1090, 1920}, 0, 0},
        SizingCase{"OneOpaquePointGivesOneScreen",
                   {1080, 1920}, {1080, 1920}, false,
                   {{0.0f, 0.0f}, {1.0f, 0.3f}, {0.0f, 1.0f}}, {1090, 1920}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwapOverlayPanelTest, PaintsTheGradientBottomToTopIntoA1By100ClampedTexture) {
    InitialiseOnAPhone({{0.0f, 0.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}});
    const auto& texture = panel->image->texture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 1);
    EXPECT_EQ(texture->Height(), 100);
    EXPECT_EQ(texture->wrapMode, engine::TextureWrapMode::Clamp);
    EXPECT_EQ(texture->ApplyCount(), 1);
    // Both ends of the gradient are sampled, hence the division by 99 and not 100: row 0 reads
    // position 0, row 33 a third and row 99 exactly 1.
    for (int row : {0, 33, 66, 99}) {
        EXPECT_EQ(texture->GetPixel(0, row), panel->gradient.Evaluate(static_cast<float>(row) / 99.0f).ToColor32())
            << "row " << row;
    }
    EXPECT_EQ(texture->GetPixel(0, 0), (engine::Color32{0, 0, 0, 0}));
    EXPECT_EQ(texture->GetPixel(0, 99), (engine::Color32{255, 255, 255, 255}));
}

TEST_F(SwapOverlayPanelTest, ShowAndHideSlideLinearlyInRealSecondsWhileTheGameIsPaused) {
    InitialiseOnAPhone({{0.0f, 0.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}});  // strip 3840 tall, center at 960
    // Scaled time stands still from here on, so a slide that depended on it would stay at its
    // start.
    E().GetClock().SetTimeScale(0.0f);

    panel->Show(0.5f, Note("shown"));
    EXPECT_FLOAT_EQ(Y(), 3840.0f);
    Advance(0.25);
    // Linear motion is at the mean of its two ends halfway through, here 2400. The tolerance
    // leaves room for frame steps.
    EXPECT_NEAR(Y(), (3840.0f + 960.0f) / 2, 0.5f);
    EXPECT_TRUE(events.empty());
    Advance(0.25);
    EXPECT_FLOAT_EQ(Y(), 960.0f);
    EXPECT_EQ(events, std::vector<std::string>{"shown"});

    panel->Hide(0.5f, Note("hidden"));
    Advance(0.25);
    EXPECT_NEAR(Y(), (960.0f - 3840.0f) / 2, 0.5f);
    Advance(0.25);
    EXPECT_FLOAT_EQ(Y(), -3840.0f) << "fully below the screen";
    EXPECT_EQ(events, (std::vector<std::string>{"shown", "hidden"}));

    // The strip stands at -3840 after the hide, yet it is back at 3840 before any time passes. A
    // null callback is accepted.
    panel->Show(0.5f, nullptr);
    EXPECT_FLOAT_EQ(Y(), 3840.0f) << "a show always restarts from above";
}

TEST_F(SwapOverlayPanelTest, AHideDuringTheShowJumpsToCenterAndTheShowNeverCompletes) {
    InitialiseOnAPhone({{0.0f, 0.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}});
    panel->Show(1.0f, Note("shown"));
    Advance(0.5);
    // Makes sure the show is still under way, at about 2400, since the jump to 960 would otherwise
    // prove nothing.
    ASSERT_GT(Y(), 960.0f + 1.0f);

    panel->Hide(1.0f, Note("hidden"));
    EXPECT_FLOAT_EQ(Y(), 960.0f);
    Advance(0.5);
    EXPECT_NEAR(Y(), (960.0f - 3840.0f) / 2, 0.5f) << "sliding down from center";
    // Longer than the half second the hide has left, so a show that was still running would also
    // have had time to add its entry.
    Advance(1.0);
    EXPECT_FLOAT_EQ(Y(), -3840.0f);
    EXPECT_EQ(events, std::vector<std::string>{"hidden"});
}

TEST_F(SwapOverlayPanelTest, ClearStopsTheSlideWhereItIsWithoutCompleting) {
    InitialiseOnAPhone();
    panel->Show(1.0f, Note("shown"));
    Advance(0.5);
    // Halfway from 1920 to 0, so a slide that ran on would end visibly elsewhere.
    const float stopped = Y();
    panel->Clear();
    Advance(1.0);
    EXPECT_FLOAT_EQ(Y(), stopped);
    EXPECT_TRUE(events.empty());
}

TEST_F(SwapOverlayPanelTest, TheOverlaySystemDrawsItOnlyWhileCoveringAndShowsTheLoadingIndicatorOnRequest) {
    SetScreen({1080.0f, 1920.0f}, {1080.0f, 1920.0f}, false);
    tmpl::Overlay::Init(*panel);
    EXPECT_FALSE(canvas->IsEnabled());
    EXPECT_FALSE(panel->loadingObject->ActiveSelf());
    EXPECT_FLOAT_EQ(Y(), 1920.0f);

    tmpl::Overlay::Show(0.3f, Note("covered"), true);
    EXPECT_TRUE(canvas->IsEnabled());
    EXPECT_TRUE(panel->loadingObject->ActiveSelf());
    Advance(0.3);
    EXPECT_EQ(events, std::vector<std::string>{"covered"});
    EXPECT_FLOAT_EQ(Y(), 0.0f);

    tmpl::Overlay::Hide(0.3f, Note("uncovered"));
    Advance(0.3);
    EXPECT_EQ(events, (std::vector<std::string>{"covered", "uncovered"}));
    EXPECT_FALSE(canvas->IsEnabled());
    EXPECT_FALSE(panel->loadingObject->ActiveSelf());

    panel->loadingObject = nullptr;
    panel->SetLoadingState(true);  // without an indicator: nothing to do
}

TEST_F(SwapOverlayPanelTest, WithoutAStripImageSlidesCompleteAtOnceSoTheSwapGoesOn) {
    // Taken away before Initialise, which reports the absent image as a single error and lets the
    // test go on.
    panel->image = nullptr;
    InitialiseOnAPhone();
    EXPECT_EQ(logs->Texts(engine::LogLevel::Error).size(), 1u);
    panel->Show(0.3f, Note("shown"));
    panel->Hide(0.3f, Note("hidden"));
    // No time is advanced in this test, so both callbacks must have run inside Show and Hide
    // themselves.
    EXPECT_EQ(events, (std::vector<std::string>{"shown", "hidden"}));
}
