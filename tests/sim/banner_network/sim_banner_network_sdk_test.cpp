// The simulated banner network: what it records, how it is driven by hand, where its notices
// come from, and its policy mode.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/banner_network/sim_banner_network_sdk.h"
#include "support/engine_fixture.h"

using sim::BannerNoticeThread;
using sim::SimBannerNetworkSdk;
using sim::SimBannerFaults;
using sim::SimBannerPolicy;

namespace {

// Writes down every notice with the thread it came on. Thread-safe: notices come from the
// network's worker.
class RecordingListener : public sdk::BannerViewListener {
public:
    void OnLoaded() override { Add("loaded"); }
    // Keeps the message and drops the error code, so tests tell failures apart by their text.
    void OnLoadFailed(const sdk::LoadError& error) override { Add("load_failed " + error.message); }
    void OnFullScreenOpened() override { Add("opened"); }
    void OnFullScreenClosed() override { Add("closed"); }
    void OnPaid(const sdk::AdValue& value) override {
        Add("paid " + std::to_string(value.valueMicros) + " " + value.currencyCode);
    }

    // Returns a copy made under the lock, so a test can compare it while the worker is still
    // adding notices.
    std::vector<std::string> Heard() const {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    // Runs inside the notice callback, so the current thread is the one that delivered the notice.
    // Both lists grow under one lock, which keeps entry i of the threads matched to entry i of the
    // notices.
    void Add(std::string notice) {
        std::lock_guard lock(mutex_);
        heard_.push_back(std::move(notice));
        threads_.push_back(std::this_thread::get_id());
    }
    mutable std::mutex mutex_;
    std::vector<std::string> heard_;
    std::vector<std::thread::id> threads_;
};

class SimBannerNetworkTest : public EngineTest {
protected:
    // Shuts the engine down while the network and the listener still exist. The engine belongs to
    // the base class, so without this line it would be destroyed after both of these members.
    ~SimBannerNetworkTest() override { engine.reset(); }

    // A view of `unit` with the listener attached and one load asked.
    std::unique_ptr<sdk::BannerView> LoadingView(const std::string& unit, sdk::AdRequest request = {}) {
        // Asking for the size is itself a recorded call, so a view made here adds adaptive_size,
        // create, listen and load to the log, in that order. Tests that compare the log depend on
        // this.
        auto view = network.CreateBannerView(unit, network.LandscapeAdaptiveSize(sdk::AdSize::kFullWidth),
                                             sdk::AdPosition::Bottom);
        // Attached before the load, so that even a notice sent at once finds its listener.
        view->SetListener(&listener);
        view->Load(request);
        return view;
    }

    SimBannerNetworkSdk network;
    RecordingListener listener;
};

TEST_F(SimBannerNetworkTest, EveryCallIsRecordedInOrder) {
    network.Initialize([](const sdk::InitializationStatus&) {});
    const sdk::AdSize size = network.LandscapeAdaptiveSize(sdk::AdSize::kFullWidth);
    auto view = network.CreateBannerView("unitA", size, sdk::AdPosition::Bottom);
    view->SetListener(&listener);
    view->Hide();
    view->Load(sdk::AdRequest{}.AddExtra("collapsible", "bottom").AddExtra("k", "v"));
    view->Show();
    // 134 pixels are the 51 units at 420 dpi: 51 * 420 / 160 = 133.875, rounded.
    EXPECT_EQ(view->GetHeightInPixels(), 134.0f);
    view->Destroy();
    // A second Destroy is allowed and is logged like the first.
    view->Destroy();
    network.PostToMainLoop([] {});

    EXPECT_EQ(network.CallTexts(),
              (std::vector<std::string>{"initialize", "adaptive_size full_width", "create 1 unitA 411x51 bottom",
                                        "listen 1", "hide 1", "load 1 collapsible=bottom k=v", "show 1", "height 1",
                                        "destroy 1", "destroy 1", "post"}));
    // Views are numbered from 1 in the order they are created. The state of a destroyed view can
    // still be read by its number, although LiveViews no longer lists it.
    const auto state = network.View(1);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->destroyed);
    EXPECT_EQ(state->requests.size(), 1u);
    EXPECT_TRUE(network.LiveViews().empty());
}

TEST_F(SimBannerNetworkTest, TheAdaptiveSizeFollowsTheScreen) {
    struct Case {
        engine::ScreenInfo screen;
        int width;
        sdk::AdSize size;
        float pixels;
    };
    // First row: 1080 pixels at 420 dpi are 1080 * 160 / 420 = 411 units, an eighth of that is 51
    // units, and 51 * 2.625 gives 134 pixels. The fourth row is 800 units wide, where an eighth
    // would be 100, so the cap of 90 applies. In the last row an eighth of 100 is 12, so the floor
    // of 32 applies.
    const std::vector<Case> cases = {
        {{1080, 1920, 420.0f}, sdk::AdSize::kFullWidth, {411, 51}, 134.0f},
        {{1080, 1920, 420.0f}, 320, {320, 40}, 105.0f},
        {{720, 1280, 320.0f}, sdk::AdSize::kFullWidth, {360, 45}, 90.0f},
        {{2400, 1080, 480.0f}, sdk::AdSize::kFullWidth, {800, 90}, 270.0f},  // capped at 90 units
        {{1080, 1920, 420.0f}, 100, {100, 32}, 84.0f},                      // at least 32 units
    };
    for (const auto& c : cases) {
        // The screen is set first because both the size and the pixel height are worked out from
        // it.
        E().GetDevice().SetScreen(c.screen);
        const sdk::AdSize size = network.LandscapeAdaptiveSize(c.width);
        EXPECT_EQ(size, c.size) << c.width;
        auto view = network.CreateBannerView("u", size, sdk::AdPosition::Bottom);
        EXPECT_EQ(view->GetHeightInPixels(), c.pixels) << c.width;
    }
}

TEST_F(SimBannerNetworkTest, HandDrivenNoticesReachTheListenerOnTheWorkerThread) {
    auto view = LoadingView("unitA");
    // Each Load leaves one pending request, and CompleteLoad or FailLoad uses one up. With none
    // pending the call returns false and sends nothing, so the second CompleteLoad fails and a new
    // Load has to come before FailLoad.
    EXPECT_TRUE(network.CompleteLoad(1));
    EXPECT_FALSE(network.CompleteLoad(1)) << "only one load was asked";
    view->Load({});
    EXPECT_TRUE(network.FailLoad(1, {2, "sim", "Network error."}));
    // A refresh needs no pending load: it reports a further "loaded" for a view that has nothing
    // outstanding.
    EXPECT_TRUE(network.Refresh(1, true));
    EXPECT_TRUE(network.OpenFullScreen(1));
    EXPECT_TRUE(network.CloseFullScreen(1));
    EXPECT_TRUE(network.FirePaid(1, 1500000, "USD"));
    EXPECT_FALSE(network.FirePaid(7, 1, "USD")) << "no such view";

    // Each driving call returned after its notice was heard.
    EXPECT_EQ(listener.Heard(), (std::vector<std::string>{"loaded", "load_failed Network error.", "loaded", "opened",
                                                          "closed", "paid 1500000 USD"}));
    for (const auto& thread : listener.Threads()) {
        EXPECT_EQ(thread, network.WorkerThreadId());
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    // The network's own log gives the view number and leaves out the error message, which only the
    // listener's text carries.
    EXPECT_EQ(network.NoticeTexts(), (std::vector<std::string>{"loaded 1", "load_failed 1", "loaded 1", "opened 1",
                                                               "closed 1", "paid 1 1500000 USD"}));
}

TEST_F(SimBannerNetworkTest, TheCallerModeDeliversInsideTheDrivingCall) {
    network.SetNoticeThread(BannerNoticeThread::Caller);
    // A plain bool is enough here, because in this mode the completion runs on the test's own
    // thread, inside CompleteInitialization.
    bool completed = false;
    network.Initialize([&](const sdk::InitializationStatus&) { completed = true; });
    auto view = LoadingView("unitA");
    EXPECT_TRUE(network.CompleteInitialization());
    EXPECT_TRUE(completed);
    EXPECT_FALSE(network.CompleteInitialization()) << "one completion per call";
    network.CompleteLoad(1);
    // Comparing with a list of one also proves that a single notice arrived.
    EXPECT_EQ(listener.Threads(), std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(SimBannerNetworkTest, ADestroyedViewSaysNothingMoreAndDropsItsLoads) {
    auto view = LoadingView("unitA");
    // A second load while the first is unanswered is queued beside it, which makes two pending
    // loads for Destroy to drop.
    view->Load({});
    EXPECT_EQ(network.View(1)->pendingLoads, 2u);
    view->Destroy();
    EXPECT_EQ(network.View(1)->pendingLoads, 0u);
    EXPECT_FALSE(network.CompleteLoad(1));
    EXPECT_FALSE(network.FirePaid(1, 10, "USD"));
    EXPECT_FALSE(network.CloseFullScreen(1));
    EXPECT_TRUE(listener.Heard().empty());

    auto dropped = LoadingView("unitB");
    dropped.reset();  // dropped without Destroy(): released all the same, silently
    EXPECT_FALSE(network.CompleteLoad(2));
    // Releasing a view without Destroy() adds no entry to the log, so the last call recorded for
    // view 2 is still its load.
    EXPECT_EQ(network.CallTexts(2).back(), "load 2");
}

// Holds the worker inside a paid notice until the test lets it go.
class SlowListener : public sdk::BannerViewListener {
public:
    void OnPaid(const sdk::AdValue&) override {
        // Tells the test that the worker is now inside the notice. The worker then spins until it
        // is released.
        entered = true;
        while (!release) std::this_thread::yield();
        // Keeps the notice running for a while after its release, so that Destroy() is called in
        // the middle of it. If Destroy() did not wait, it would return before left is set and the
        // test would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = true;
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> left{false};
};

TEST_F(SimBannerNetworkTest, DestroyReturnsOnlyOnceANoticeInDeliveryHasBeenHeard) {
    // In the default mode FirePaid waits until the listener has returned. This listener waits for
    // a release that comes after FirePaid, so the two would block each other for good.
    network.SetNoticeThread(BannerNoticeThread::WorkerUnsynchronised);
    SlowListener slow;
    auto view = network.CreateBannerView("unitA", {411, 51}, sdk::AdPosition::Bottom);
    view->SetListener(&slow);
    EXPECT_TRUE(network.FirePaid(1, 5, "USD"));  // returns at once
    while (!slow.entered) std::this_thread::yield();
    // Must come before Destroy(), which waits for the notice to end. On the same thread in the
    // other order, the release would never be reached.
    slow.release = true;
    view->Destroy();
    EXPECT_TRUE(slow.left);
    network.WaitForNotices();
}

TEST_F(SimBannerNetworkTest, AnObserverSeesEveryCallAndNotice) {
    // Calls and notices go into one list, so the test also checks their order relative to each
    // other.
    struct Observer : sim::SimBannerObserver {
        void OnCall(const sim::BannerCall& call) override { seen.push_back(call.Text()); }
        void OnNotice(const sim::BannerNotice& notice) override { seen.push_back("notice " + notice.Text()); }
        std::vector<std::string> seen;
    } observer;
    network.SetObserver(&observer);
    auto view = LoadingView("unitA");
    network.CompleteLoad(1);
    // Detached because the network is a fixture member and outlives this local observer. It also
    // keeps the view's release at the end of the test out of the observer.
    network.SetObserver(nullptr);
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"adaptive_size full_width", "create 1 unitA 411x51 bottom",
                                                       "listen 1", "load 1", "notice loaded 1"}));
}

// --- policy mode -------------------------------------------------------------------------------

TEST_F(SimBannerNetworkTest, APolicyCompletesTheStartUpAfterItsDelay) {
    SimBannerPolicy policy;
    policy.initializationSeconds = 0.5;
    network.UsePolicy(policy, 1);
    // Atomic because the completion runs on the network's worker while the test reads the count.
    std::atomic<int> completions{0};
    network.Initialize([&](const sdk::InitializationStatus& status) {
        EXPECT_FALSE(status.adapters.empty());
        ++completions;
    });
    // The two steps bracket the delay of 0.5 s: nothing at 0.45 s, completed by 0.55 s.
    Advance(0.45);
    EXPECT_EQ(completions, 0);
    Advance(0.1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(network.NoticeTexts(), std::vector<std::string>{"initialized"});
    EXPECT_EQ(network.Notices()[0].thread, network.WorkerThreadId());
}

TEST_F(SimBannerNetworkTest, APolicyAnswersLoadsWithinItsLatencyAndFillRate) {
    SimBannerPolicy policy;
    policy.fillRate = 1.0;
    // A rate given for a unit takes the place of the general fillRate, so view 2 fails although
    // the others are set to fill.
    policy.fillRateByUnit = {{"neverFilled", 0.0}};
    // Equal limits leave nothing to chance, so the answers can be bracketed between 0.45 s and
    // 0.55 s.
    policy.minLoadSeconds = policy.maxLoadSeconds = 0.5;
    network.UsePolicy(policy, 7);
    auto filled = LoadingView("unitA");
    auto unfilled = LoadingView("neverFilled");
    auto empty = LoadingView("");
    Advance(0.45);
    EXPECT_TRUE(network.Notices().empty());
    Advance(0.1);
    EXPECT_EQ(network.NoticeTexts(), (std::vector<std::string>{"loaded 1", "load_failed 2", "load_failed 3"}))
        << "an empty ad unit id is never served";
}

TEST_F(SimBannerNetworkTest, APolicyPaysOnlyForAnAdThatStaysOnScreen) {
    SimBannerPolicy policy;
    policy.fillRate = 1.0;
    policy.minLoadSeconds = policy.maxLoadSeconds = 0.1;
    policy.impressionSeconds = 1.0;
    policy.minRevenueMicros = policy.maxRevenueMicros = 2500;
    policy.currencyCode = "EUR";
    network.UsePolicy(policy, 3);

    auto shown = LoadingView("unitA");  // a new view is on screen once loaded
    auto hidden = LoadingView("unitB");
    hidden->Hide();
    // View 1 loads at 0.1 s and has been on screen for the required 1.0 s at 1.1 s, so it has paid
    // by 1.5 s. View 2 loads as well but earns nothing while hidden.
    Advance(1.5);
    EXPECT_EQ(network.NoticeTexts(), (std::vector<std::string>{"loaded 1", "loaded 2", "paid 1 2500 EUR"}));

    hidden->Show();
    Advance(0.5);
    // Hiding starts the count again. The view had 0.5 s on screen and gets 0.9 s more, 1.4 s in
    // all, and still has not paid. The further 0.2 s brings the second, unbroken showing to 1.1 s,
    // and the payment comes.
    hidden->Hide();  // off screen before the impression counted
    hidden->Show();
    Advance(0.9);
    EXPECT_EQ(network.Notices().size(), 3u);
    Advance(0.2);
    EXPECT_EQ(network.NoticeTexts().back(), "paid 2 2500 EUR");
    Advance(5.0);
    EXPECT_EQ(network.Notices().size(), 4u) << "one paid impression per ad";
}

TEST_F(SimBannerNetworkTest, APolicyOpensACollapsibleBannerWhenShownAndCollapsesItLater) {
    SimBannerPolicy policy;
    policy.fillRate = 1.0;
    policy.minLoadSeconds = policy.maxLoadSeconds = 0.1;
    policy.minCollapseSeconds = policy.maxCollapseSeconds = 2.0;
    // Longer than the whole test, so no paid notice gets into the exact lists below.
    policy.impressionSeconds = 10.0;
    network.UsePolicy(policy, 3);
    auto view = network.CreateBannerView("col", {411, 51}, sdk::AdPosition::Bottom);
    view->SetListener(&listener);
    view->Hide();
    view->Load(sdk::AdRequest{}.AddExtra("collapsible", "bottom"));
    Advance(1.0);
    EXPECT_EQ(listener.Heard(), std::vector<std::string>{"loaded"}) << "hidden: nothing opens";
    // The ad loaded while hidden opens now, and the 2.0 s to its collapse run from here: still
    // open after 1.95 s, closed by 2.05 s.
    view->Show();
    Advance(0.05);
    EXPECT_EQ(listener.Heard(), (std::vector<std::string>{"loaded", "opened"}));
    Advance(1.9);
    EXPECT_EQ(listener.Heard().size(), 2u);
    Advance(0.1);
    EXPECT_EQ(listener.Heard(), (std::vector<std::string>{"loaded", "opened", "closed"}));
}

TEST_F(SimBannerNetworkTest, APolicyViewRefreshesByItself) {
    SimBannerPolicy policy;
    policy.fillRate = 1.0;
    policy.minLoadSeconds = policy.maxLoadSeconds = 0.1;
    policy.refreshSeconds = 30.0;
    policy.impressionSeconds = 100.0;
    network.UsePolicy(policy, 3);
    auto view = LoadingView("unitA");
    // The first load is answered at 0.1 s and two refreshes 30 s apart follow, so three notices
    // fit into 61 s. The impression time of 100 s keeps payments out of the list.
    Advance(61.0);
    EXPECT_EQ(network.NoticeTexts(), (std::vector<std::string>{"loaded 1", "loaded 1", "loaded 1"}));
    view->Destroy();
    // As long a wait as before, which would have brought two more refreshes had the view not been
    // destroyed.
    Advance(61.0);
    EXPECT_EQ(network.Notices().size(), 3u);
}

// A game-like client of the network: loads, shows, reloads on failure.
std::vector<std::string> PlaySession(SimBannerNetworkSdk& network, engine::Engine& engine, uint64_t seed) {
    SimBannerPolicy policy;
    policy.fillRate = 0.5;
    policy.refreshSeconds = 20.0;
    policy.minCollapseSeconds = 1.0;
    policy.maxCollapseSeconds = 4.0;
    network.UsePolicy(policy, seed);
    // Keeps every view alive until the session ends. Otherwise each would be released at the end
    // of its round and would stop refreshing.
    std::vector<std::unique_ptr<sdk::BannerView>> views;
    for (int round = 0; round < 20; ++round) {
        auto view = network.CreateBannerView("unit" + std::to_string(round % 3), {411, 51}, sdk::AdPosition::Bottom);
        sdk::AdRequest request;
        if (round % 2) request.AddExtra("collapsible", "bottom");
        view->Load(request);
        engine.Advance(3.0);
        // Hides the views of rounds 1, 5, 9, 13 and 17. These are all odd, so the hidden views are
        // among the collapsible ones.
        if (round % 4 == 1) view->Hide();
        views.push_back(std::move(view));
    }
    // Longer than the refresh interval of 20 s, so the views of the last rounds have time to
    // refresh too.
    engine.Advance(30.0);
    return network.NoticeTexts();
}

TEST_F(SimBannerNetworkTest, APolicyRunIsTheSameForTheSameSeed) {
    const auto first = PlaySession(network, E(), 42);
    // Makes sure the session produced enough notices for the comparisons below to mean something.
    ASSERT_GT(first.size(), 20u);

    RestartApp();
    // A new network numbers its views from 1 again. The notice texts contain these numbers, so
    // reusing the first network could not give an equal list.
    SimBannerNetworkSdk again;
    EXPECT_EQ(PlaySession(again, E(), 42), first);

    RestartApp();
    SimBannerNetworkSdk other;
    EXPECT_NE(PlaySession(other, E(), 43), first);
}

}  // namespace

// --- faults ---------------------------------------------------------------------------------------

TEST_F(SimBannerNetworkTest, APolicyFaultSendsWhatItSaysAndMarksIt) {
    struct Case {
        // A pointer to member, so that each row can name the one fault to switch on and the loop
        // can set it without a branch.
        double SimBannerFaults::*fault;
        std::vector<std::string> heard;  // by the view of one load, shown, then hidden
    };
    // Loaded at 0.1 s and paid at 1.1 s; hidden at 2 s; refreshed at 10 s.
    const std::vector<Case> cases = {
        {&SimBannerFaults::duplicate_notice, {"loaded", "loaded", "paid 2500 USD", "paid 2500 USD", "loaded", "loaded"}},
        // Each notice comes again right after the next one.
        {&SimBannerFaults::stale_notice, {"loaded", "paid 2500 USD", "loaded", "loaded", "paid 2500 USD"}},
        {&SimBannerFaults::paid_without_view, {"loaded", "paid 2500 USD", "paid 2500 USD", "loaded"}},
    };
    for (const auto& c : cases) {
        // A network and a listener for each row, so that no fault, view or notice carries over
        // from the row before.
        SimBannerNetworkSdk faulty;
        RecordingListener heard;
        SimBannerPolicy policy;
        policy.fillRate = 1.0;
        policy.minLoadSeconds = policy.maxLoadSeconds = 0.1;
        policy.minRevenueMicros = policy.maxRevenueMicros = 2500;
        policy.refreshSeconds = 10.0;
        policy.faults.*c.fault = 1.0;
        faulty.UsePolicy(policy, 3);
        auto view = faulty.CreateBannerView("unitA", {411, 51}, sdk::AdPosition::Bottom);
        view->SetListener(&heard);
        view->Load({});
        Advance(2.0);
        // Hidden after the first payment, so that the ad from the refresh cannot earn another
        // ordinary one. The 9 s that follow take the time to 11 s, past the refresh.
        view->Hide();
        Advance(9.0);
        // In the stale row the payment at 1.1 s is followed by the old "loaded", and the refreshed
        // "loaded" by the old payment. That gives five notices from three real ones, the last
        // having no successor to bring it back.
        EXPECT_EQ(heard.Heard(), c.heard);
        const auto notices = faulty.Notices();
        // Ordinary notices have an empty fault, so it is enough that one of them carries a mark.
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const auto& n) { return !n.fault.empty(); }));
        view.reset();
    }
}

TEST_F(SimBannerNetworkTest, APolicyCanServeAnAdNobodyAskedForAndHangAtStart) {
    SimBannerPolicy policy;
    policy.fillRate = 1.0;
    policy.minLoadSeconds = policy.maxLoadSeconds = 0.1;
    policy.impressionSeconds = 100.0;
    // The fault rates are chances, so 1.0 makes this one certain. The start-up fault on the next
    // line is a plain switch.
    policy.faults.unsolicited_load = 1.0;
    policy.faults.init_never_completes = true;
    network.UsePolicy(policy, 3);
    bool started = false;
    network.Initialize([&](const sdk::InitializationStatus&) { started = true; });
    auto view = LoadingView("unitA");
    Advance(11.0);
    EXPECT_FALSE(started);
    EXPECT_EQ(listener.Heard(), (std::vector<std::string>{"loaded", "loaded"}));
    EXPECT_EQ(network.Notices().back().fault, "unsolicited_load");
    // The requests list holds what the client asked for, so the extra ad appears in the notices
    // and not here.
    EXPECT_EQ(network.View(network.LastView())->requests.size(), 1u) << "one load asked, two served";
}
