/*
 * Turns the ad events the game raises into "hub" records, and its requests, answers, gate and lock
 * changes into "ad" records. The constructor makes the subscriptions, and the handlers reach the
 * trace through Hub or Ad. The state that runs between handlers is pendingRewarded_: a rewarded
 * request sets it, and whichever comes first of a state change to false, a not-ready event, the
 * next request or AfterFrame answers it through AnswerRewarded, which clears it.
 */
#include "gamesim/session/ad_decision_recorder.h"

#include "ads/core/ads_event_manager.h"
#include "ads/core/ads_request_notices.h"

namespace gamesim {

namespace {

// The delegate's signature is deduced from the event's own argument types, so callers pass a bare
// lambda and a mismatch fails to compile. The two event types are separate templates, hence the
// overload for each.
template <class... A, class F>
engine::Connection Listen(engine::ConcurrentEvent<A...>& event, const void* identity, F&& handler) {
    return event.Connect(engine::Delegate<void(A...)>::FromCallable(identity, std::forward<F>(handler)));
}

template <class... A, class F>
engine::Connection Listen(engine::Event<A...>& event, const void* identity, F&& handler) {
    return event.Connect(engine::Delegate<void(A...)>::FromCallable(identity, std::forward<F>(handler)));
}

}  // namespace

AdDecisionRecorder::AdDecisionRecorder(sim::Trace& trace) : trace_(trace) {
    using Events = AdsEventManager;
    // The handler keeps `name` as a bare pointer, so it must live as long as the subscription; the
    // calls below pass string literals.
    auto raised = [this](engine::ConcurrentEvent<>& event, const char* name) {
        connections_.push_back(Listen(event, this, [this, name] { Hub(name); }));
    };
    connections_.push_back(Listen(Events::OnBannerResized(), this, [this](float height) {
        // The braces make a one-element JSON array: args is a list here too, as it is, empty, for
        // the events without arguments.
        Hub("OnBannerResized", {height});
    }));
    raised(Events::OnAppOpenAdReadyToShow(), "OnAppOpenAdReadyToShow");
    raised(Events::OnAppOpenAdClosed(), "OnAppOpenAdClosed");
    raised(Events::OnInterstitialAdClosed(), "OnInterstitialAdClosed");
    raised(Events::OnRewardedAdClosed(), "OnRewardedAdClosed");
    raised(Events::OnInterstitialAdRecordImpression(), "OnInterstitialAdRecordImpression");
    raised(Events::OnRewardedAdRecordImpression(), "OnRewardedAdRecordImpression");
    connections_.push_back(Listen(Events::OnRewardedAdStateChanged(), this, [this](bool state) {
        Hub("OnRewardedAdStateChanged", {state});
        // Raised with false right after the manager asks the SDK to show.
        if (!state) AnswerRewarded("shown");
    }));
    connections_.push_back(Listen(Events::OnRewardedAdsNotReadyCauseNoInternet(), this, [this] {
        Hub("OnRewardedAdsNotReadyCauseNoInternet");
        AnswerRewarded("not_ready_no_internet");
    }));
    connections_.push_back(Listen(Events::OnRewardedAdsNotReadyCauseLoading(), this, [this] {
        Hub("OnRewardedAdsNotReadyCauseLoading");
        AnswerRewarded("not_ready_loading");
    }));

    auto& notices = AdsRequestNotices::Current();
    connections_.push_back(Listen(notices.interstitialRequested, this, [this](const std::string& placement) {
        Ad("interstitial", "requested", {{"placement", placement}});
    }));
    connections_.push_back(
        Listen(notices.interstitialClosed, this, [this](const std::string& placement, InterAdCloseReason reason) {
            Ad("interstitial", "closed", {{"placement", placement}, {"reason", InterAdCloseReasonName(reason)}});
        }));
    connections_.push_back(Listen(notices.rewardedRequested, this, [this](const std::string& placement) {
        // The earlier request has to be answered before its placement is overwritten below. With
        // two requests in one frame the trace reads requested A, answered A not_shown, requested
        // B.
        if (pendingRewarded_) AnswerRewarded("not_shown");
        Ad("rewarded", "requested", {{"placement", placement}});
        pendingRewarded_ = placement;
    }));
    connections_.push_back(Listen(notices.rewardEarned, this, [this](const std::string& placement) {
        Ad("rewarded", "reward", {{"placement", placement}});
    }));
    connections_.push_back(Listen(notices.appOpenAnswered, this, [this](const std::string& placement, AppOpenAnswer answer, bool onResume) {
        nlohmann::ordered_json fields = sim::TraceFields({{"from", onResume ? "resume" : "request"},
                                                          {"placement", placement},
                                                          {"result", answer == AppOpenAnswer::Shown ? "shown" : "refused"}});
        // Only a refusal carries a reason, so a reader can take the field's absence to mean that
        // the ad was shown.
        if (answer != AppOpenAnswer::Shown) fields["reason"] = std::string(AppOpenAnswerName(answer));
        Ad("app_open", "attempt", std::move(fields));
    }));
    connections_.push_back(Listen(notices.interstitialGateChanged, this, [this](bool open) {
        Ad("interstitial", "gate", {{"open", open}});
    }));
    connections_.push_back(Listen(notices.appOpenLockChanged, this, [this](int32_t count) {
        Ad("app_open", "lock", {{"count", count}});
    }));
}

void AdDecisionRecorder::Hub(const std::string& event, nlohmann::ordered_json args) {
    trace_.Add("hub", {{"event", event}, {"args", std::move(args)}});
}

void AdDecisionRecorder::Ad(const std::string& format, const std::string& event, std::initializer_list<sim::TraceField> fields) {
    Ad(format, event, sim::TraceFields(fields));
}

// Format and event go in first and so lead the record; a field of the same name among `fields`
// would overwrite them.
void AdDecisionRecorder::Ad(const std::string& format, const std::string& event, nlohmann::ordered_json fields) {
    nlohmann::ordered_json record = sim::TraceFields({{"format", format}, {"event", event}});
    // An ordered_json object is a vector of pairs, so room for both parts is made once. An
    // interstitial's close has placement and reason: 2 + 2 = 4.
    record.get_ref<nlohmann::ordered_json::object_t&>().reserve(2 + fields.size());
    for (auto& [key, value] : fields.items()) record[key] = std::move(value);
    trace_.Add("ad", std::move(record));
}

// The first answer wins. After "not_ready_loading" the request is no longer pending, so AfterFrame
// adds no "not_shown" for it. The hub events that lead here can also come with no request pending,
// and then only their "hub" record is written.
void AdDecisionRecorder::AnswerRewarded(const std::string& outcome) {
    if (!pendingRewarded_) return;
    Ad("rewarded", "answered", {{"placement", *pendingRewarded_}, {"outcome", outcome}});
    pendingRewarded_.reset();
}

}  // namespace gamesim
