/*
 * Tests the order in which the static overlay drives its panel, using a fake panel that writes its
 * calls into a list. The panel also keeps the completions it is handed, so a test decides when a
 * fade ends, or fires one late to play an overtaken request. Callbacks made by Note write to the
 * same list, which puts panel calls and caller callbacks in one sequence. The last test runs with
 * no panel at all, then with a destroyed one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/text.h"
#include "platform/template/overlay/fade_overlay_panel.h"
#include "platform/template/overlay/overlay.h"
#include "support/engine_fixture.h"

using tmpl::Overlay;

namespace {

// Writes every call into a shared list; keeps the completions for the test to fire, or
// fires them within the call when `immediate` is set.
class RecordingPanel : public tmpl::IOverlayPanel {
public:
    explicit RecordingPanel(std::vector<std::string>& calls) : calls_(calls) {}

    bool immediate = false;
    std::function<void()> showDone;
    std::function<void()> hideDone;

    void Initialise() override { calls_.push_back("Initialise"); }
    void Clear() override { calls_.push_back("Clear"); }
    void Show(float duration, std::function<void()> onCompleted) override {
        calls_.push_back("Show(" + engine::TextForm::Number(duration) + ")");
        Keep(showDone, std::move(onCompleted));
    }
    void Hide(float duration, std::function<void()> onCompleted) override {
        calls_.push_back("Hide(" + engine::TextForm::Number(duration) + ")");
        Keep(hideDone, std::move(onCompleted));
    }
    void SetState(bool state) override { calls_.push_back(state ? "SetState(true)" : "SetState(false)"); }
    void SetLoadingState(bool state) override {
        calls_.push_back(state ? "SetLoadingState(true)" : "SetLoadingState(false)");
    }

private:
    // An immediate completion is run and not stored, and a null one is skipped. Otherwise the slot
    // holds just the newest completion, so a test that needs an older one must copy it before the
    // next request.
    void Keep(std::function<void()>& slot, std::function<void()> done) {
        if (immediate) {
            if (done) done();
        } else {
            slot = std::move(done);
        }
    }
    std::vector<std::string>& calls_;
};

}  // namespace

class OverlayTest : public EngineTest {
protected:
    std::function<void()> Note(std::string what) {
        return [this, what] { calls.push_back(what); };
    }

    // Declared before panel, which keeps a reference to it, so the list is destroyed after the
    // panel.
    std::vector<std::string> calls;
    RecordingPanel panel{calls};
};

TEST_F(OverlayTest, DrivesItsPanelInTheDocumentedOrder) {
    Overlay::Init(panel);
    EXPECT_EQ(calls, (std::vector<std::string>{"Initialise", "SetState(false)", "SetLoadingState(false)"}));
    calls.clear();

    Overlay::Show(0.3f, Note("covered"), true);
    // The panel is switched on before its fade starts, and the loading state follows the Show
    // call. "covered" is absent because the panel has not reported yet.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetState(true)", "Show(0.3)", "SetLoadingState(true)"}));
    EXPECT_TRUE(Overlay::IsCovering());
    EXPECT_TRUE(Overlay::IsBusy());
    panel.showDone();
    EXPECT_FALSE(Overlay::IsBusy());
    calls.clear();

    Overlay::Hide(0.5f, Note("uncovered"));
    // Switching the panel off waits for the completion; doing it here would cut the fade short.
    EXPECT_EQ(calls, (std::vector<std::string>{"Hide(0.5)"}));
    panel.hideDone();
    // The caller's callback comes last, so it runs when the panel is already switched off.
    EXPECT_EQ(calls, (std::vector<std::string>{"Hide(0.5)", "SetState(false)", "SetLoadingState(false)", "uncovered"}));
    EXPECT_FALSE(Overlay::IsCovering());
    EXPECT_FALSE(Overlay::IsLoadingShown());

    // Requests keeps the calls in order together with their arguments, so they can be checked
    // without looking at the panel.
    ASSERT_EQ(Overlay::Requests().size(), 2u);
    EXPECT_EQ(Overlay::Requests()[0].kind, Overlay::Request::Kind::Show);
    EXPECT_TRUE(Overlay::Requests()[0].showLoading);
    EXPECT_FLOAT_EQ(Overlay::Requests()[1].duration, 0.5f);
}

TEST_F(OverlayTest, AShowWithoutLoadingLeavesTheLoadingAnimationAlone) {
    Overlay::Init(panel);
    calls.clear();
    Overlay::Show(0.3f, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetState(true)", "Show(0.3)"}));
    panel.showDone();  // an absent completion is skipped
}

TEST_F(OverlayTest, AnOvertakenRequestNeverCompletes) {
    Overlay::Init(panel);
    Overlay::Show(0.3f, Note("show done"));
    // Copied so that it can be fired after the hide has taken over.
    auto staleShow = panel.showDone;
    Overlay::Hide(0.3f, Note("hide done"));
    staleShow();
    EXPECT_TRUE(Overlay::IsCovering()) << "a stale show completion changes nothing";
    panel.hideDone();

    Overlay::Show(0.3f, Note("cleared show done"));
    Overlay::Clear();
    // Clear has retired this show, so its late completion must neither run the callback nor leave
    // the overlay busy.
    panel.showDone();
    EXPECT_FALSE(Overlay::IsBusy());

    // Picks out the callbacks by their ending: the panel's own entries end in a bracket or are the
    // bare words Initialise and Clear.
    const std::vector<std::string> completions = [&] {
        std::vector<std::string> done;
        for (const auto& call : calls) {
            if (call.ends_with("done")) done.push_back(call);
        }
        return done;
    }();
    EXPECT_EQ(completions, (std::vector<std::string>{"hide done"}));
    // Nothing follows "Clear", so the late completion did not touch the panel either.
    EXPECT_EQ(calls.back(), "Clear");
}

TEST_F(OverlayTest, AShowThatHidesFromItsCompletionDoesNotLeaveTheLoadingAnimationOn) {
    // An immediate panel makes the calls nest: the whole hide runs inside the panel's Show, before
    // Overlay::Show gets to the loading state.
    panel.immediate = true;
    Overlay::Init(panel);
    calls.clear();
    Overlay::Show(0.0f, [] { Overlay::Hide(0.0f, nullptr); }, true);
    // There is no SetLoadingState(true): once the nested hide has finished, the outer show must
    // not switch loading on, or it would stay on over an uncovered screen.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetState(true)", "Show(0)", "Hide(0)", "SetState(false)",
                                               "SetLoadingState(false)"}));
    EXPECT_FALSE(Overlay::IsLoadingShown());
}

TEST_F(OverlayTest, WithoutAPanelRequestsCompleteAtOnce) {
    // Init has not been called, so the callbacks run inside the calls and a caller waiting on them
    // is not left hanging.
    Overlay::Show(0.3f, Note("shown"));
    Overlay::Hide(0.3f, Note("hidden"));
    EXPECT_EQ(calls, (std::vector<std::string>{"shown", "hidden"}));
    EXPECT_EQ(logs->Count("The overlay has no panel; its show completes at once"), 1u);
    EXPECT_EQ(logs->Count("The overlay has no panel; its hide completes at once"), 1u);

    // A panel component that was destroyed counts as none.
    auto& fade = E().CreateObject("Overlay").AddComponent<tmpl::FadeOverlayPanel>();
    Overlay::Init(fade);
    // Init is not called again after this, so the overlay has to notice by itself that its panel
    // is gone.
    E().Destroy(fade.GetSceneObject());
    Frames(1);
    EXPECT_FALSE(Overlay::HasPanel());
    Overlay::Show(0.3f, Note("shown again"));
    EXPECT_EQ(calls.back(), "shown again");
}
