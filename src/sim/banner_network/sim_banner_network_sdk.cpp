/*
 * Imitates a banner ad network: it records the calls the game makes and answers with notices,
 * either when a test asks for one or by itself under a seeded policy. The network object and the
 * view handles share one core that holds the state. A load takes a ticket, its answer puts an ad
 * into the view, and the notice passes to the caller's or the worker's thread, where it is logged
 * and the listener called. Delayed steps carry a view id, often with an ad or screen counter, and
 * check them again when they run, so late steps for a replaced ad or a destroyed view fall away.
 */
#include "sim/banner_network/sim_banner_network_sdk.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <utility>

#include "platform/engine/engine.h"
#include "sim/common/sdk_thread.h"
#include "sim/common/sim_random.h"
#include "sim/common/sim_scheduler.h"

namespace sim {

namespace {

// Pixels per density-independent unit, with 160 dpi as 1.0: 320 dpi gives 2.0. An unknown dpi of 0
// counts as 1.0, which also keeps the division in LandscapeAdaptiveSize from dividing by zero.
float Density(const engine::ScreenInfo& screen) { return screen.dpi > 0.0f ? screen.dpi / 160.0f : 1.0f; }

// Without a running engine the screen has its default values, so the network can be used on its
// own.
engine::ScreenInfo CurrentScreen() {
    return engine::Engine::HasCurrent() ? engine::Engine::Current().GetDevice().Screen() : engine::ScreenInfo{};
}

// Program mode follows the device: nothing loads or pays while it is offline.
bool DeviceOnline() { return !engine::Engine::HasCurrent() || engine::Engine::Current().GetDevice().IsInternetReachable(); }

const sdk::LoadError kNoFill{3, "sim", "No fill."};
const sdk::LoadError kNoNetwork{2, "sim", "Network error."};

// Only the presence of the key counts; its value is not looked at.
bool IsCollapsibleRequest(const sdk::AdRequest& request) {
    return std::any_of(request.extras.begin(), request.extras.end(),
                       [](const sdk::AdRequest::Extra& e) { return e.key == "collapsible"; });
}

// Faults draw from their own stream of the seed.
constexpr uint64_t kFaultStream = 0x94d049bb133111ebULL;

}  // namespace

// A short form for comparing whole call sequences. A load of view 2 with one extra reads "load 2
// collapsible=bottom"; frame and time are left out, so they do not disturb a comparison.
std::string BannerCall::Text() const {
    const std::string id = std::to_string(view);
    switch (kind) {
        case Kind::Initialize: return "initialize";
        case Kind::AdaptiveSize:
            return "adaptive_size " + (width == sdk::AdSize::kFullWidth ? std::string("full_width") : std::to_string(width));
        case Kind::CreateView:
            return "create " + id + " " + adUnitId + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                   " " + std::string(sdk::AdPositionName(position));
        case Kind::SetListener: return "listen " + id;
        case Kind::Load: {
            std::string text = "load " + id;
            for (const auto& extra : extras) text += " " + extra.key + "=" + extra.value;
            return text;
        }
        case Kind::Show: return "show " + id;
        case Kind::Hide: return "hide " + id;
        case Kind::Destroy: return "destroy " + id;
        case Kind::Height: return "height " + id;
        case Kind::Post: return "post";
    }
    return "?";
}

// Leaves out the fault mark, the ad unit and the load error, so a repeated notice reads the same
// as the genuine one. A payment of 1500 micros in view 3 reads "paid 3 1500 USD".
std::string BannerNotice::Text() const {
    const std::string id = std::to_string(view);
    switch (kind) {
        case Kind::Initialized: return "initialized";
        case Kind::Loaded: return "loaded " + id;
        case Kind::LoadFailed: return "load_failed " + id;
        case Kind::FullScreenOpened: return "opened " + id;
        case Kind::FullScreenClosed: return "closed " + id;
        case Kind::Paid: return "paid " + id + " " + std::to_string(value.valueMicros) + " " + value.currencyCode;
    }
    return "?";
}

// Everything the network knows, shared with the views it hands out, so that a view the game
// still holds stays safe to call after the network object is gone.
//
// Locks: `deliveryMutex` is held while a notice is handed to a listener, and taken by
// SetListener and Destroy, so that neither returns while its view's notice is being heard.
// `mutex` guards the state. Order: deliveryMutex, then mutex; neither is held while a
// listener or observer runs, except deliveryMutex around the listener.
struct SimBannerNetworkSdk::Core : std::enable_shared_from_this<Core> {
    // A record stays in the map after its view is destroyed and is only marked, so its state and
    // height can still be read.
    struct ViewRecord {
        SimBannerViewState state;
        sdk::BannerViewListener* listener = nullptr;
        std::deque<uint64_t> pendingLoads;  // tickets, oldest first
        // The first ad gets 1, so the 0 in `expandedGeneration` and `paidGeneration` matches no
        // served ad.
        uint64_t adGeneration = 0;          // counts the ads served into the view
        // It also moves when a new ad replaces one on screen and when the view is destroyed. A
        // scheduled payment compares it to learn whether the impression went on undisturbed.
        uint64_t screenEpoch = 0;           // moves on whenever the view comes on or goes off screen
        uint64_t expandedGeneration = 0;    // the ad that has opened expanded
        uint64_t paidGeneration = 0;        // the ad whose impression was paid
        std::optional<BannerNotice> staleHeld;  // a notice to come again after the view's next one
    };
    using Completion = std::function<void(const sdk::InitializationStatus&)>;

    mutable std::mutex mutex;
    std::mutex deliveryMutex;
    std::vector<BannerCall> calls;
    std::vector<BannerNotice> notices;
    std::map<int, ViewRecord> views;
    // Ids start at 1 because LastView and LastViewOf return 0 for no view.
    int nextViewId = 1;
    uint64_t nextLoadTicket = 1;
    std::deque<Completion> pendingInits;
    // Set means program mode, where the network answers by itself. Nothing clears it again once
    // UsePolicy has set it, and delayed steps rely on that.
    std::optional<SimBannerPolicy> policy;
    std::mt19937_64 random;
    std::mt19937_64 faultRandom;
    BannerNoticeThread noticeThread = BannerNoticeThread::Worker;
    SdkThread* worker = nullptr;  // the process's; null once the network object is gone
    SimBannerObserver* observer = nullptr;

    // The caller holds `mutex`, and for as long as it uses the pointer. Destroyed views are found
    // too, which the height and state queries need.
    ViewRecord* Find(int id) {
        auto it = views.find(id);
        return it == views.end() ? nullptr : &it->second;
    }
    ViewRecord* FindLive(int id) {
        ViewRecord* record = Find(id);
        return record && !record->state.destroyed ? record : nullptr;
    }

    // --- calls ------------------------------------------------------------------------------

    void Record(BannerCall call) {
        // Frame and time are stamped only while an engine runs; otherwise they keep their initial
        // values.
        if (engine::Engine::HasCurrent()) {
            const auto& clock = engine::Engine::Current().GetClock();
            call.frame = clock.FrameCount();
            call.realTime = clock.RealTime();
        }
        SimBannerObserver* watcher = nullptr;
        {
            std::lock_guard lock(mutex);
            calls.push_back(call);
            watcher = observer;
        }
        // Called after the lock is released, because an observer that asks the network for its
        // calls or views would lock `mutex` a second time.
        if (watcher) watcher->OnCall(call);
    }

    void RecordViewCall(BannerCall::Kind kind, int id) {
        BannerCall call;
        call.kind = kind;
        call.view = id;
        Record(std::move(call));
    }

    void SetListener(int id, sdk::BannerViewListener* listener) {
        {
            // Waits until a notice being heard has finished, so the old listener is no longer in
            // use when this returns. It must therefore not be called from inside a listener, whose
            // thread already holds this mutex.
            std::lock_guard delivery(deliveryMutex);
            std::lock_guard lock(mutex);
            if (ViewRecord* record = FindLive(id)) record->listener = listener;
        }
        RecordViewCall(BannerCall::Kind::SetListener, id);
    }

    void Load(int id, const sdk::AdRequest& request) {
        BannerCall call;
        call.kind = BannerCall::Kind::Load;
        call.view = id;
        call.extras = request.extras;
        // Recorded before the view is checked, so a load on a destroyed view still appears among
        // the calls.
        Record(std::move(call));

        std::optional<std::pair<bool, double>> answer;  // served, after how long
        const bool online = DeviceOnline();
        uint64_t ticket = 0;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!record) return;
            record->state.requests.push_back(request);
            // The ticket ties a delayed answer to its own load, even when a test has answered
            // other loads by hand in the meantime.
            ticket = nextLoadTicket++;
            record->pendingLoads.push_back(ticket);
            record->state.pendingLoads = record->pendingLoads.size();
            if (policy) {
                // The fate is drawn before the delay, both from the main stream. Swapping the two
                // would change every later draw of a replayed seed.
                const bool served = DrawServed(record->state.adUnitId);
                answer = std::make_pair(served, Uniform(policy->minLoadSeconds, policy->maxLoadSeconds));
            }
        }
        if (answer) {
            // The draws are made offline too, so the internet's state never shifts later fates.
            const bool served = answer->first && online;
            // Connectivity is the one at the time of the request: a device that goes offline while
            // the load is pending does not change the answer.
            After(answer->second, [id, ticket, served, online](Core& core) {
                core.AnswerLoad(id, ticket, served, online ? kNoFill : kNoNetwork);
            });
        }
    }

    void Show(int id) {
        RecordViewCall(BannerCall::Kind::Show, id);
        bool cameOnScreen = false;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!record) return;
            // Only the change from off screen to on screen counts, so a second Show neither moves
            // the epoch nor starts another impression.
            const bool was = record->state.OnScreen();
            record->state.visible = true;
            cameOnScreen = !was && record->state.OnScreen();
            if (cameOnScreen) ++record->screenEpoch;
        }
        if (cameOnScreen) StartImpression(id);
    }

    void Hide(int id) {
        RecordViewCall(BannerCall::Kind::Hide, id);
        bool wentOff = false;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!record) return;
            // Read before `visible` is cleared, since afterwards the view would look as if it had
            // been off screen all along. The epoch step voids a payment still waiting.
            wentOff = record->state.OnScreen();
            if (wentOff) ++record->screenEpoch;
            record->state.visible = false;
        }
        if (wentOff) MaybePayOffScreen(id);
    }

    // Destroy() records the call; a view dropped without it goes silently.
    void Destroy(int id, bool recorded) {
        {
            std::lock_guard delivery(deliveryMutex);
            std::lock_guard lock(mutex);
            if (ViewRecord* record = FindLive(id)) {
                record->state.destroyed = true;
                // Cleared under the delivery lock, so the game may free the listener as soon as
                // this returns.
                record->listener = nullptr;
                record->pendingLoads.clear();
                record->state.pendingLoads = 0;
                ++record->screenEpoch;
            }
        }
        // The handle's destructor comes here too, with false. After an explicit Destroy it finds
        // no live view and changes nothing.
        if (recorded) RecordViewCall(BannerCall::Kind::Destroy, id);
    }

    float Height(int id) {
        RecordViewCall(BannerCall::Kind::Height, id);
        std::lock_guard lock(mutex);
        // Uses Find, so a destroyed view still gives its last height; an unknown id gives 0.
        ViewRecord* record = Find(id);
        return record ? record->state.heightPixels : 0.0f;
    }

    // --- notices ----------------------------------------------------------------------------

    // Main thread: hands one notice to the delivering thread of the current mode.
    void Deliver(BannerNotice notice, Completion completion = {}, sdk::InitializationStatus status = {}) {
        BannerNoticeThread mode;
        SdkThread* delivering = nullptr;
        {
            // The mode and the worker are copied here and used after the lock is released, because
            // Hand takes `mutex` itself.
            std::lock_guard lock(mutex);
            mode = noticeThread;
            delivering = worker;
        }
        // What a fault may send again: a notice the view really sent.
        std::optional<BannerNotice> genuine;
        // Copied before the notice is moved into the job. Notices that carry a fault mark are
        // excluded, or a repeat could cause further repeats without end.
        if (notice.fault.empty() && notice.kind != BannerNotice::Kind::Initialized) genuine = notice;
        // The job owns a share of the core, so the state lasts until the notice has been heard,
        // even if the network object goes first.
        auto job = [self = shared_from_this(), notice = std::move(notice), completion = std::move(completion),
                    status = std::move(status)]() mutable { self->Hand(std::move(notice), completion, status); };
        if (mode == BannerNoticeThread::Caller) {
            job();
        } else if (!delivering) {
            return;  // the network object is gone: nothing is delivered any more
        } else if (mode == BannerNoticeThread::Worker) {
            // Runs on the worker but blocks here until the listener has returned, so the caller
            // sees its effects at once. The remaining mode below only queues the job, and
            // WaitForNotices is what waits for it.
            delivering->RunAndWait(std::move(job));
        } else {
            delivering->Submit(std::move(job));
        }
        if (genuine) AfterGenuineNotice(std::move(*genuine));
    }

    // --- faults (main thread, program mode) -------------------------------------------------

    // Under `mutex`.
    bool FaultChance(double rate) { return UniformDraw(faultRandom, 0.0, 1.0) < rate; }

    // The observer hears of the fault before the marked notice goes out. `deliver` is false for
    // the start-up fault, which consists of nothing arriving.
    void InjectFault(const std::string& fault, BannerNotice notice, bool deliver) {
        SimBannerObserver* watcher = nullptr;
        {
            std::lock_guard lock(mutex);
            watcher = observer;
        }
        notice.fault = fault;
        if (watcher) watcher->OnFault(fault, notice);
        if (deliver) Deliver(std::move(notice));
    }

    // A notice the view really sent may come again: at once after its next one (stale), or
    // a moment later (a duplicate).
    void AfterGenuineNotice(BannerNotice notice) {
        const int id = notice.view;
        std::optional<BannerNotice> stale;
        bool repeat = false;
        double repeatAfter = 0.0;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!policy || !record) return;
            // The held notice is taken out before this one may be held in its place. If Loaded was
            // held and Paid comes next, Loaded is sent again after Paid, and Paid may then wait
            // for the notice after it.
            stale = std::exchange(record->staleHeld, std::nullopt);
            if (FaultChance(policy->faults.stale_notice)) record->staleHeld = notice;
            repeat = FaultChance(policy->faults.duplicate_notice);
            // Drawn even when there is no repeat, so each genuine notice takes the same number of
            // fault draws whatever the rates are.
            repeatAfter = UniformDraw(faultRandom, 0.0, 0.5);
        }
        if (stale) InjectFault("stale_notice", std::move(*stale), true);
        if (repeat) {
            After(repeatAfter, [id, notice](Core& core) {
                // The view may have been destroyed during the delay. Without the check the
                // observer would be told of a fault whose notice Hand then drops.
                if (core.IsLive(id)) core.InjectFault("duplicate_notice", notice, true);
            });
        }
    }

    bool IsLive(int id) {
        std::lock_guard lock(mutex);
        return FindLive(id) != nullptr;
    }

    // After a load's answer the network may serve an ad nobody asked for.
    void MaybeServeUnasked(int id) {
        double after = 0.0;
        {
            std::lock_guard lock(mutex);
            // Without a policy the test stops before the draw, so hand-driven runs leave the fault
            // stream untouched.
            if (!policy || !FaultChance(policy->faults.unsolicited_load)) return;
            after = UniformDraw(faultRandom, 1.0, 10.0);
        }
        After(after, [id](Core& core) { core.ServeUnasked(id); });
    }

    void ServeUnasked(int id) {
        BannerNotice notice;
        bool impression = false;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!record) return;
            // The ad goes into the view before the notice is sent, so a listener that hears Loaded
            // finds the state already changed.
            impression = ServeAd(*record);
            notice = NoticeOf(BannerNotice::Kind::Loaded, *record);
        }
        InjectFault("unsolicited_load", std::move(notice), true);
        // From here on the ad is treated like a requested one, with its own impression and refresh
        // round.
        AfterServed(id, impression);
    }

    // An ad that is not on screen may still be paid for.
    void MaybePayOffScreen(int id) {
        double after = 0.0;
        sdk::AdValue value;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!policy || !record || !FaultChance(policy->faults.paid_without_view)) return;
            after = policy->impressionSeconds;
            // The policy's two limits may be given in either order.
            const auto low = std::min(policy->minRevenueMicros, policy->maxRevenueMicros);
            const auto high = std::max(policy->minRevenueMicros, policy->maxRevenueMicros);
            // Scales one draw to the revenue range: with limits of 1000 and 5000, a draw of 0.25
            // gives 1000 + 0.25 * 4000 = 2000 micros.
            value = sdk::AdValue{low + static_cast<int64_t>(UniformDraw(faultRandom, 0.0, 1.0) * static_cast<double>(high - low)),
                                 policy->currencyCode, sdk::PrecisionType::Estimated};
        }
        After(after, [id, value](Core& core) {
            BannerNotice notice;
            {
                std::lock_guard lock(core.mutex);
                ViewRecord* record = core.FindLive(id);
                if (!record || record->state.OnScreen()) return;  // back on screen: an ordinary impression
                // `paidGeneration` is not touched, so the same ad can still be paid for normally
                // once it is shown.
                notice = core.NoticeOf(BannerNotice::Kind::Paid, *record);
                notice.value = value;
            }
            core.InjectFault("paid_without_view", std::move(notice), true);
        });
    }

    // On the delivering thread.
    void Hand(BannerNotice notice, const Completion& completion, const sdk::InitializationStatus& status) {
        notice.thread = std::this_thread::get_id();
        if (notice.kind == BannerNotice::Kind::Initialized) {
            SimBannerObserver* watcher = nullptr;
            {
                std::lock_guard lock(mutex);
                notices.push_back(notice);
                watcher = observer;
            }
            if (watcher) watcher->OnNotice(notice);
            // Called with neither lock held, so the game may create views and set listeners from
            // its completion.
            if (completion) completion(status);
            return;
        }
        // Held until the listener returns; this is what SetListener and Destroy wait for. Notices
        // to different views are also heard one at a time.
        std::lock_guard delivery(deliveryMutex);
        sdk::BannerViewListener* listener = nullptr;
        SimBannerObserver* watcher = nullptr;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(notice.view);
            if (!record) return;  // destroyed meanwhile: a destroyed view says nothing
            listener = record->listener;
            // Logged whether or not a listener is set, so a notice that nobody heard is still
            // found in Notices.
            notices.push_back(notice);
            watcher = observer;
        }
        if (watcher) watcher->OnNotice(notice);
        if (!listener) return;
        switch (notice.kind) {
            case BannerNotice::Kind::Loaded: listener->OnLoaded(); break;
            case BannerNotice::Kind::LoadFailed: listener->OnLoadFailed(notice.error); break;
            case BannerNotice::Kind::FullScreenOpened: listener->OnFullScreenOpened(); break;
            case BannerNotice::Kind::FullScreenClosed: listener->OnFullScreenClosed(); break;
            case BannerNotice::Kind::Paid: listener->OnPaid(notice.value); break;
            // Handled and returned from above; the case is here only to make the switch complete.
            case BannerNotice::Kind::Initialized: break;
        }
    }

    // Reads the record, so the caller must hold `mutex`.
    BannerNotice NoticeOf(BannerNotice::Kind kind, const ViewRecord& record) const {
        BannerNotice notice;
        notice.kind = kind;
        notice.view = record.state.id;
        notice.adUnitId = record.state.adUnitId;
        return notice;
    }

    // Main thread. Answers one pending load (the oldest without a ticket).
    bool AnswerLoad(int id, std::optional<uint64_t> ticket, bool served, const sdk::LoadError& error) {
        BannerNotice notice;
        bool impression = false;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!record || record->pendingLoads.empty()) return false;
            if (ticket) {
                auto it = std::find(record->pendingLoads.begin(), record->pendingLoads.end(), *ticket);
                // Not found means the load was answered by hand already. With tickets 5 and 6
                // pending, a manual answer takes 5; the delayed step for 5 then ends here, and 6
                // is still answered by its own.
                if (it == record->pendingLoads.end()) return false;
                record->pendingLoads.erase(it);
            } else {
                record->pendingLoads.pop_front();
            }
            record->state.pendingLoads = record->pendingLoads.size();
            // ServeAd runs only for a served load, so a failed one leaves the ad already in the
            // view in place.
            impression = served && ServeAd(*record);
            notice = NoticeOf(served ? BannerNotice::Kind::Loaded : BannerNotice::Kind::LoadFailed, *record);
            notice.error = error;
        }
        // Sent after the lock is released, since Hand locks `mutex`, and before AfterServed, so
        // Loaded is handed over before the ad's payment and refresh are scheduled.
        Deliver(std::move(notice));
        if (served) AfterServed(id, impression);
        // Only the policy's own answers carry a ticket, so loads answered by a test do not set off
        // these faults.
        if (ticket) {
            if (served && !impression) MaybePayOffScreen(id);
            MaybeServeUnasked(id);
        }
        return true;
    }

    // Main thread. A loaded view's own reload round.
    bool RefreshView(int id, bool filled) {
        BannerNotice notice;
        bool impression = false;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            // Only a view that has held an ad refreshes; before its first fill there is nothing to
            // replace.
            if (!record || !record->state.loaded) return false;
            impression = filled && ServeAd(*record);
            notice = NoticeOf(filled ? BannerNotice::Kind::Loaded : BannerNotice::Kind::LoadFailed, *record);
            // Set for a filled round as well, but passed on only with LoadFailed.
            notice.error = DeviceOnline() ? kNoFill : kNoNetwork;
        }
        Deliver(std::move(notice));
        if (filled) AfterServed(id, impression);
        return true;
    }

    // Under `mutex`. A new ad goes into the view; true when it is on screen at once.
    static bool ServeAd(ViewRecord& record) {
        record.state.loaded = true;
        // Moving the count on makes waiting steps of the previous ad, such as its refresh or its
        // payment, find a different number and stop.
        ++record.adGeneration;
        if (!record.state.OnScreen()) return false;
        ++record.screenEpoch;
        return true;
    }

    // True means that the view was live, not that a listener heard the notice. Whether an ad is
    // loaded or on screen is not checked.
    bool DeliverViewNotice(int id, BannerNotice::Kind kind, sdk::AdValue value = {}) {
        BannerNotice notice;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!record) return false;
            notice = NoticeOf(kind, *record);
            notice.value = std::move(value);
        }
        Deliver(std::move(notice));
        return true;
    }

    // --- policy (main thread) ---------------------------------------------------------------

    // Under `mutex`.
    double Uniform(double low, double high) {
        // An empty or reversed range gives `low` and takes no draw, so the standard distribution
        // is not given limits in the wrong order.
        if (!(high > low)) return low;
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    // Needs `mutex` held and a policy set. A rate listed for the unit replaces the general one:
    // with 0.25, a draw of 0.1 is served and one of 0.6 is not.
    bool DrawServed(const std::string& adUnitId) {
        double rate = policy->fillRate;
        if (auto it = policy->fillRateByUnit.find(adUnitId); it != policy->fillRateByUnit.end()) rate = it->second;
        const double draw = Uniform(0.0, 1.0);  // drawn for every load, so one unit's rate does not shift the rest
        return !adUnitId.empty() && draw < rate;  // a network serves no ad to an empty unit id
    }

    void After(double seconds, std::function<void(Core&)> step) {
        // A weak reference, so waiting steps do not keep the core alive; once the network and its
        // views are gone they do nothing. Steps run without a lock and take `mutex` themselves.
        std::weak_ptr<Core> weak = weak_from_this();
        SimScheduler::Current().AfterRealSeconds(seconds, [weak, step = std::move(step)] {
            if (auto core = weak.lock()) step(*core);
        });
    }

    bool HasPolicy() {
        std::lock_guard lock(mutex);
        return policy.has_value();
    }

    void AfterServed(int id, bool impression) {
        // In hand-driven mode nothing follows by itself: payments and refreshes come only when a
        // test asks for them.
        if (!HasPolicy()) return;
        if (impression) StartImpression(id);
        ScheduleRefresh(id);
    }

    void ScheduleRefresh(int id) {
        double seconds = 0.0;
        uint64_t generation = 0;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            // A refresh interval of 0 or less turns refreshing off.
            if (!record || !policy || policy->refreshSeconds <= 0.0) return;
            seconds = policy->refreshSeconds;
            generation = record->adGeneration;
        }
        After(seconds, [id, generation](Core& core) { core.RefreshByPolicy(id, generation); });
    }

    void RefreshByPolicy(int id, uint64_t generation) {
        bool filled = false;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            // Keeps a single refresh round per view. If ad 1 scheduled a round and ad 2 arrives
            // early with its own, the step for 1 sees generation 2 and ends.
            if (!record || record->adGeneration != generation) return;  // a newer ad has its own round
            // The draw stands first so that it is made offline too; the other order would skip it
            // and shift every later draw.
            filled = DrawServed(record->state.adUnitId) && DeviceOnline();
        }
        RefreshView(id, filled);
        // Scheduled here only for an unfilled round, because a filled one has already scheduled
        // its next through AfterServed. Doing both would double the rounds.
        if (!filled) ScheduleRefresh(id);  // the old ad stays; the next round is due as usual
    }

    // The view has just come on screen with an ad: it is paid for once it has stayed there
    // long enough, and a collapsible ad opens expanded for the player to collapse.
    void StartImpression(int id) {
        uint64_t epoch = 0;
        uint64_t generation = 0;
        std::optional<sdk::AdValue> paid;
        std::optional<double> collapseAfter;
        double impressionSeconds = 0.0;
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            // Checked again because the lock was released since the caller saw the view come on
            // screen.
            if (!policy || !record || !record->state.OnScreen()) return;
            epoch = record->screenEpoch;
            generation = record->adGeneration;
            impressionSeconds = policy->impressionSeconds;
            // An ad is paid for at most once: showing it again after its payment schedules none.
            if (record->paidGeneration != generation) {
                const auto low = std::min(policy->minRevenueMicros, policy->maxRevenueMicros);
                const auto high = std::max(policy->minRevenueMicros, policy->maxRevenueMicros);
                paid = sdk::AdValue{std::uniform_int_distribution<int64_t>(low, high)(random), policy->currencyCode,
                                    sdk::PrecisionType::Estimated};
            }
            // The view's newest request decides, even when the ad now shown came from a refresh or
            // answered an earlier request.
            const bool collapsible = !record->state.requests.empty() && IsCollapsibleRequest(record->state.requests.back());
            if (collapsible && record->expandedGeneration != generation) {
                // Marked when the opening is scheduled, not when it is heard, so hiding and
                // showing the same ad does not expand it twice.
                record->expandedGeneration = generation;
                collapseAfter = Uniform(policy->minCollapseSeconds, policy->maxCollapseSeconds);
            }
        }
        if (paid) {
            // With an epoch of 3, hiding and showing again before the payment is due makes it 5.
            // This step then pays nothing, and the second showing has its own step with the full
            // wait.
            After(impressionSeconds, [id, epoch, generation, value = *paid](Core& core) {
                core.PayImpression(id, epoch, generation, value);
            });
        }
        if (collapseAfter) {
            After(0.0, [id, generation](Core& core) {
                core.DeliverIfSameAd(id, generation, BannerNotice::Kind::FullScreenOpened);
            });
            // The opening and the closing are tied to the ad but not to the epoch, so hiding the
            // view does not stop them.
            After(*collapseAfter, [id, generation](Core& core) {
                core.DeliverIfSameAd(id, generation, BannerNotice::Kind::FullScreenClosed);
            });
        }
    }

    void PayImpression(int id, uint64_t epoch, uint64_t generation, const sdk::AdValue& value) {
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            // Off screen meanwhile (the epoch moved) or a newer ad: this impression did not count.
            if (!record || record->screenEpoch != epoch || record->adGeneration != generation ||
                record->paidGeneration == generation || !record->state.OnScreen()) {
                return;
            }
            // Offline, the impression cannot be reported: it is not paid.
            if (!DeviceOnline()) return;
            // Marked under the same lock as the checks above, so another waiting payment for this
            // ad finds it already paid.
            record->paidGeneration = generation;
        }
        DeliverViewNotice(id, BannerNotice::Kind::Paid, value);
    }

    void DeliverIfSameAd(int id, uint64_t generation, BannerNotice::Kind kind) {
        {
            std::lock_guard lock(mutex);
            ViewRecord* record = FindLive(id);
            if (!record || record->adGeneration != generation) return;
        }
        DeliverViewNotice(id, kind);
    }
};

// The game's handle of one view; every call goes to the shared state.
class SimBannerView : public sdk::BannerView {
public:
    // The handle shares ownership of the core, so its calls still have valid state after the
    // network object is destroyed.
    SimBannerView(std::shared_ptr<SimBannerNetworkSdk::Core> core, int id) : core_(std::move(core)), id_(id) {}
    ~SimBannerView() override { core_->Destroy(id_, false); }

    void SetListener(sdk::BannerViewListener* listener) override { core_->SetListener(id_, listener); }
    void Load(const sdk::AdRequest& request) override { core_->Load(id_, request); }
    void Show() override { core_->Show(id_); }
    void Hide() override { core_->Hide(id_); }
    void Destroy() override { core_->Destroy(id_, true); }
    float GetHeightInPixels() const override { return core_->Height(id_); }

private:
    std::shared_ptr<SimBannerNetworkSdk::Core> core_;
    int id_;
};

SimBannerNetworkSdk::SimBannerNetworkSdk() : core_(std::make_shared<Core>()), worker_(SdkThread::Process()) {
    core_->worker = &worker_;
}

SimBannerNetworkSdk::~SimBannerNetworkSdk() {
    {
        std::lock_guard lock(core_->mutex);
        // Cleared first, so later notices find no worker and are dropped instead of being queued
        // on behalf of a network that is gone.
        core_->worker = nullptr;
        core_->observer = nullptr;
    }
    // Waits outside the lock, because a queued notice needs `mutex` to finish and would otherwise
    // block for ever. Notices still queued reach their listeners but no longer the observer.
    worker_.WaitIdle();  // what was handed over is delivered before the network goes
}

void SimBannerNetworkSdk::Initialize(std::function<void(const sdk::InitializationStatus&)> onComplete) {
    BannerCall call;
    call.kind = BannerCall::Kind::Initialize;
    core_->Record(std::move(call));
    std::optional<double> after;
    bool hangs = false;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->policy) {
            after = core_->policy->initializationSeconds;
            hangs = core_->policy->faults.init_never_completes;
        } else {
            // Kept until CompleteInitialization answers it, oldest first. A policy set later does
            // not answer it.
            core_->pendingInits.push_back(std::move(onComplete));
        }
    }
    if (after && hangs) {
        // When the completion would have been due, only the observer is told; the game's callback
        // is not kept.
        core_->After(*after, [](Core& core) {
            BannerNotice notice;
            notice.kind = BannerNotice::Kind::Initialized;
            core.InjectFault("init_never_completes", std::move(notice), false);
        });
    } else if (after) {
        core_->After(*after, [onComplete = std::move(onComplete)](Core& core) {
            BannerNotice notice;
            notice.kind = BannerNotice::Kind::Initialized;
            sdk::InitializationStatus status;
            status.adapters.push_back({"sim", true, "Ready"});
            core.Deliver(std::move(notice), onComplete, status);
        });
    }
}

std::unique_ptr<sdk::BannerView> SimBannerNetworkSdk::CreateBannerView(const std::string& adUnitId,
                                                                       const sdk::AdSize& size,
                                                                       sdk::AdPosition position) {
    const float density = Density(CurrentScreen());
    int id = 0;
    {
        std::lock_guard lock(core_->mutex);
        id = core_->nextViewId++;
        Core::ViewRecord record;
        record.state.id = id;
        record.state.adUnitId = adUnitId;
        record.state.size = size;
        record.state.position = position;
        // The requested height in pixels: 50 units at a density of 2.625 make 131.25, rounded to
        // 131. A size without a height starts at 0.
        record.state.heightPixels = size.height > 0 ? std::round(static_cast<float>(size.height) * density) : 0.0f;
        core_->views.emplace(id, std::move(record));
    }
    // Recorded after the view is stored, so an observer hearing of the creation can already look
    // the view up.
    BannerCall call;
    call.kind = BannerCall::Kind::CreateView;
    call.view = id;
    call.adUnitId = adUnitId;
    call.size = size;
    call.position = position;
    core_->Record(std::move(call));
    return std::make_unique<SimBannerView>(core_, id);
}

sdk::AdSize SimBannerNetworkSdk::LandscapeAdaptiveSize(int width) const {
    const engine::ScreenInfo screen = CurrentScreen();
    const float density = Density(screen);
    // Full width is taken from the screen: 1920 pixels at a density of 2 are 960 units. Another
    // width is used as given.
    const int widthUnits =
        width == sdk::AdSize::kFullWidth ? static_cast<int>(std::lround(static_cast<float>(screen.width) / density)) : width;
    sdk::AdSize size;
    if (widthUnits > 0) {
        size.width = widthUnits;
        // An eighth of the width, kept within 32 to 90: 400 gives 50, 200 would give 25 and
        // becomes 32, 960 would give 120 and becomes 90. A width of 0 or less leaves the size at
        // its default.
        size.height = std::clamp(static_cast<int>(std::lround(widthUnits / 8.0)), 32, 90);
    }
    BannerCall call;
    call.kind = BannerCall::Kind::AdaptiveSize;
    call.width = width;
    call.size = size;
    core_->Record(std::move(call));
    return size;
}

void SimBannerNetworkSdk::PostToMainLoop(std::function<void()> action) {
    BannerCall call;
    call.kind = BannerCall::Kind::Post;
    core_->Record(std::move(call));
    // Without an engine there is no main loop to run on, so the action is dropped, though the call
    // is recorded.
    if (engine::Engine::HasCurrent()) engine::Engine::Current().Post(std::move(action));
}

void SimBannerNetworkSdk::SetNoticeThread(BannerNoticeThread thread) {
    std::lock_guard lock(core_->mutex);
    // Applies to notices delivered from now on; those already queued stay on the worker.
    core_->noticeThread = thread;
}

void SimBannerNetworkSdk::UsePolicy(SimBannerPolicy policy, uint64_t seed) {
    std::lock_guard lock(core_->mutex);
    core_->policy = std::move(policy);
    // Reseeding restarts both streams, so one seed repeats a run only if the calls that draw also
    // come in the same order.
    core_->random.seed(seed);
    core_->faultRandom.seed(seed ^ kFaultStream);
}

void SimBannerNetworkSdk::SetObserver(SimBannerObserver* observer) {
    std::lock_guard lock(core_->mutex);
    // The observer is not owned. Callers copy the pointer under the lock and use it afterwards, so
    // replacing it does not wait for a call already under way.
    core_->observer = observer;
}

bool SimBannerNetworkSdk::CompleteInitialization(const sdk::InitializationStatus& status) {
    Core::Completion completion;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->pendingInits.empty()) return false;
        completion = std::move(core_->pendingInits.front());
        // Taken off the queue before delivery, and the lock released, so a completion that
        // initializes again adds a new entry safely behind the rest.
        core_->pendingInits.pop_front();
    }
    BannerNotice notice;
    notice.kind = BannerNotice::Kind::Initialized;
    core_->Deliver(std::move(notice), std::move(completion), status);
    return true;
}

// Without a ticket the oldest pending load is answered; false when the view is destroyed or
// unknown, or has none pending.
bool SimBannerNetworkSdk::CompleteLoad(int view) { return core_->AnswerLoad(view, std::nullopt, true, {}); }

bool SimBannerNetworkSdk::FailLoad(int view, const sdk::LoadError& error) {
    return core_->AnswerLoad(view, std::nullopt, false, error);
}

bool SimBannerNetworkSdk::Refresh(int view, bool filled) { return core_->RefreshView(view, filled); }

bool SimBannerNetworkSdk::OpenFullScreen(int view) {
    return core_->DeliverViewNotice(view, BannerNotice::Kind::FullScreenOpened);
}

bool SimBannerNetworkSdk::CloseFullScreen(int view) {
    return core_->DeliverViewNotice(view, BannerNotice::Kind::FullScreenClosed);
}

bool SimBannerNetworkSdk::FirePaid(int view, int64_t valueMicros, const std::string& currencyCode) {
    // Marked Precise, where the policy's own payments are Estimated. It does not count as the ad's
    // impression, so a policy may still pay for that.
    return core_->DeliverViewNotice(view, BannerNotice::Kind::Paid,
                                    sdk::AdValue{valueMicros, currencyCode, sdk::PrecisionType::Precise});
}

void SimBannerNetworkSdk::SetHeightInPixels(int view, float height) {
    std::lock_guard lock(core_->mutex);
    // Works on destroyed views too; an unknown id is ignored.
    if (auto* record = core_->Find(view)) record->state.heightPixels = height;
}

// Needed before reading results when notices are only queued; in the other modes delivery has
// ended by the time the call returns.
void SimBannerNetworkSdk::WaitForNotices() { worker_.WaitIdle(); }

std::vector<BannerCall> SimBannerNetworkSdk::Calls() const {
    std::lock_guard lock(core_->mutex);
    // A copy, since calls and notices may be added from another thread once the lock is released.
    return core_->calls;
}

std::vector<std::string> SimBannerNetworkSdk::CallTexts() const {
    std::vector<std::string> texts;
    for (const auto& call : Calls()) texts.push_back(call.Text());
    return texts;
}

std::vector<std::string> SimBannerNetworkSdk::CallTexts(int view) const {
    std::vector<std::string> texts;
    for (const auto& call : Calls()) {
        if (call.view == view) texts.push_back(call.Text());
    }
    return texts;
}

std::vector<BannerNotice> SimBannerNetworkSdk::Notices() const {
    std::lock_guard lock(core_->mutex);
    return core_->notices;
}

std::vector<std::string> SimBannerNetworkSdk::NoticeTexts() const {
    std::vector<std::string> texts;
    for (const auto& notice : Notices()) texts.push_back(notice.Text());
    return texts;
}

size_t SimBannerNetworkSdk::PendingInitializations() const {
    std::lock_guard lock(core_->mutex);
    return core_->pendingInits.size();
}

std::optional<SimBannerViewState> SimBannerNetworkSdk::View(int view) const {
    std::lock_guard lock(core_->mutex);
    if (const auto* record = core_->Find(view)) return record->state;
    return std::nullopt;
}

int SimBannerNetworkSdk::LastView() const {
    std::lock_guard lock(core_->mutex);
    // Ids only grow and the map is sorted by them, so the last entry is the newest view, whether
    // or not it has been destroyed.
    return core_->views.empty() ? 0 : core_->views.rbegin()->first;
}

int SimBannerNetworkSdk::LastViewOf(const std::string& adUnitId) const {
    std::lock_guard lock(core_->mutex);
    // Searches from the newest id down, so a unit whose view was created again gives the latest
    // one.
    for (auto it = core_->views.rbegin(); it != core_->views.rend(); ++it) {
        if (it->second.state.adUnitId == adUnitId) return it->first;
    }
    return 0;
}

std::vector<int> SimBannerNetworkSdk::LiveViews() const {
    std::lock_guard lock(core_->mutex);
    std::vector<int> ids;
    for (const auto& [id, record] : core_->views) {
        if (!record.state.destroyed) ids.push_back(id);
    }
    return ids;
}

std::thread::id SimBannerNetworkSdk::WorkerThreadId() const { return worker_.ThreadId(); }

}  // namespace sim
