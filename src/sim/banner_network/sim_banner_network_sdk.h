#pragma once
// Simulated banner network. Records every call. Driven by hand in tests (the test answers
// each load, fires paid notices, opens and closes the full screen), or, for the program, by a
// policy (fill rate, load latency, revenue, how soon the player collapses a collapsible
// banner) drawn from a seeded generator on the engine's clock.
//
// Notices come from the simulated SDKs' thread (SdkThread, one per process), as a real
// network's come from its own. In the default mode the main thread decides when a notice is
// due (by engine time, or when the test says so), hands it to that thread and waits until it
// has been delivered: the thread is real, the order is the same in every run. The executor
// posts to the engine's main-thread queue.
//
// A policy may also make the network misbehave as real ones do (SimBannerFaults): notices
// twice, stale or unasked for, paid impressions of views off screen, a start that hangs.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/banner_network_sdk.h"
#include "sim/banner_network/sim_banner_faults.h"

namespace sim {

class SdkThread;

// Where notices are delivered.
enum class BannerNoticeThread {
    Worker,                // on the SDK thread; the main thread waits for each (the default)
    WorkerUnsynchronised,  // on the SDK thread, while the main thread goes on (race tests)
    Caller,                // inside the driving call, on its thread
};

// One call the game made, in order.
struct BannerCall {
    enum class Kind { Initialize, AdaptiveSize, CreateView, SetListener, Load, Show, Hide, Destroy, Height, Post };
    Kind kind = Kind::Initialize;
    int view = 0;                               // 0 for calls on the SDK itself
    std::string adUnitId;                       // CreateView
    sdk::AdSize size;                           // CreateView; AdaptiveSize: the answer
    int width = 0;                              // AdaptiveSize: the width asked
    sdk::AdPosition position = sdk::AdPosition::Bottom;  // CreateView
    std::vector<sdk::AdRequest::Extra> extras;  // Load
    int64_t frame = 0;
    double realTime = 0.0;

    // "initialize", "adaptive_size full_width", "create 1 unitC 411x51 bottom", "listen 1",
    // "load 2 collapsible=bottom collapsible_request_id=5000", "show 1", "hide 1",
    // "destroy 1", "height 1", "post".
    std::string Text() const;
};

// One notice the network delivered.
struct BannerNotice {
    enum class Kind { Initialized, Loaded, LoadFailed, FullScreenOpened, FullScreenClosed, Paid };
    Kind kind = Kind::Loaded;
    int view = 0;  // 0 for the start-up completion
    std::string adUnitId;
    sdk::AdValue value;     // Paid
    sdk::LoadError error;   // LoadFailed
    std::thread::id thread;  // where it was delivered
    std::string fault;       // a notice the network should not have sent: the fault's name

    // "initialized", "loaded 1", "load_failed 1", "opened 2", "closed 2", "paid 2 1500000 USD".
    std::string Text() const;
};

// What the network knows about one view.
struct SimBannerViewState {
    int id = 0;
    std::string adUnitId;
    sdk::AdSize size;
    sdk::AdPosition position = sdk::AdPosition::Bottom;
    bool visible = true;  // a new view shows its ad as soon as it has one
    bool loaded = false;  // an ad is in the view
    bool destroyed = false;
    float heightPixels = 0.0f;
    std::vector<sdk::AdRequest> requests;  // every load, in order
    size_t pendingLoads = 0;

    bool OnScreen() const { return visible && loaded && !destroyed; }
};

// How the network answers in program mode. Times are real seconds.
struct SimBannerPolicy {
    double initializationSeconds = 0.5;
    double fillRate = 0.9;                         // chance that a load is served
    std::map<std::string, double> fillRateByUnit;  // overrides per ad unit id
    double minLoadSeconds = 0.2;
    double maxLoadSeconds = 1.5;
    // A loaded ad counts as an impression, and is paid for, once it has been on screen this long.
    double impressionSeconds = 1.0;
    int64_t minRevenueMicros = 200;   // per impression
    int64_t maxRevenueMicros = 3000;
    std::string currencyCode = "USD";
    // A collapsible banner opens expanded when it first comes on screen; the player collapses
    // it this long afterwards.
    double minCollapseSeconds = 2.0;
    double maxCollapseSeconds = 8.0;
    // A loaded view reloads by itself this often (0: never).
    double refreshSeconds = 0.0;
    SimBannerFaults faults;
};

// Sees every call and notice, e.g. to write them into the trace. Not owned; it records and
// must not call back into the network.
class SimBannerObserver {
public:
    virtual ~SimBannerObserver() = default;
    // On the calling thread (the main thread; the executor's callers may be any thread).
    virtual void OnCall(const BannerCall& /*call*/) {}
    // On the delivering thread, right before the listener hears the notice.
    virtual void OnNotice(const BannerNotice& /*notice*/) {}
    // On the main thread, when the network injects a fault (before the notice it concerns,
    // when it sends one).
    virtual void OnFault(const std::string& /*fault*/, const BannerNotice& /*notice*/) {}
};

class SimBannerNetworkSdk : public sdk::BannerNetworkSdk {
public:
    SimBannerNetworkSdk();
    // Returns once the SDK thread has delivered what it holds. Views still held by the game
    // stay valid; they just hear nothing more.
    ~SimBannerNetworkSdk() override;
    SimBannerNetworkSdk(const SimBannerNetworkSdk&) = delete;
    SimBannerNetworkSdk& operator=(const SimBannerNetworkSdk&) = delete;

    // --- the SDK -----------------------------------------------------------------------------
    void Initialize(std::function<void(const sdk::InitializationStatus&)> onComplete) override;
    std::unique_ptr<sdk::BannerView> CreateBannerView(const std::string& adUnitId, const sdk::AdSize& size,
                                                      sdk::AdPosition position) override;
    // About an eighth of the width high, between 32 and 90 units; full width is the screen's
    // width at the device's density (dpi / 160).
    sdk::AdSize LandscapeAdaptiveSize(int width) const override;
    // Posts to the running engine's main-thread queue (dropped without one).
    void PostToMainLoop(std::function<void()> action) override;

    // --- set-up: main thread, before the game runs ------------------------------------------------
    void SetNoticeThread(BannerNoticeThread thread);
    // Program mode: from now on every start-up, load, impression and collapse answers by
    // itself, at times drawn from a generator seeded with `seed`. It follows the device's
    // internet: a load asked for offline fails with a network error, and an impression due
    // while offline is not paid.
    void UsePolicy(SimBannerPolicy policy, uint64_t seed);
    void SetObserver(SimBannerObserver* observer);

    // --- driving by hand: main thread -------------------------------------------------------------
    // Each delivers one notice and returns false when there is nothing to answer (no pending
    // start-up or load, an unknown or destroyed view).
    bool CompleteInitialization(const sdk::InitializationStatus& status = {});
    // Answers the view's oldest pending load.
    bool CompleteLoad(int view);
    bool FailLoad(int view, const sdk::LoadError& error = {3, "sim", "No fill."});
    // A view that has loaded reloads by itself and reports the round.
    bool Refresh(int view, bool filled);
    bool OpenFullScreen(int view);
    bool CloseFullScreen(int view);
    bool FirePaid(int view, int64_t valueMicros, const std::string& currencyCode);
    void SetHeightInPixels(int view, float height);
    // With WorkerUnsynchronised: returns once every notice handed over has been delivered.
    void WaitForNotices();

    // --- what happened: any thread ------------------------------------------------------------
    std::vector<BannerCall> Calls() const;
    std::vector<std::string> CallTexts() const;
    std::vector<std::string> CallTexts(int view) const;  // the calls on one view
    std::vector<BannerNotice> Notices() const;
    std::vector<std::string> NoticeTexts() const;
    size_t PendingInitializations() const;
    std::optional<SimBannerViewState> View(int view) const;
    int LastView() const;  // the newest view, 0 without one
    int LastViewOf(const std::string& adUnitId) const;
    std::vector<int> LiveViews() const;
    std::thread::id WorkerThreadId() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    SdkThread& worker_;
};

}  // namespace sim
