/*
 * Passes the game's reports to the analytics SDK, but only after the SDK has reported its
 * dependencies as available. Creation of the registered instance starts the check; its callback
 * sets an atomic flag and then raises the ready event. The reporting methods test that flag first
 * and return without queuing anything while it is unset, so an early report is lost. Event names
 * and parameters are built on the spot for each call.
 */
#include "analytics/firebase_controller.h"

#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/text.h"
#include "platform/sdk/sdk_registry.h"

namespace {
// Inclusive: level 50 is still logged and 51 is dropped. Both LogEventLevel overloads apply it,
// LogEventLevelComplete does not.
constexpr int kMaxLoggedLevel = 50;
}

sdk::AnalyticsSdk* FirebaseController::Sdk() { return sdk::SdkRegistry::Current().analytics; }

void FirebaseController::OnCreate() {
    // The base step must run first, because it registers this instance or rejects it, and the next
    // test reads that result.
    SingletonBehaviour::OnCreate();
    if (!IsRegisteredInstance()) return;  // a rejected duplicate is on its way out
    CheckDependencies();
}

void FirebaseController::CheckDependencies() {
    sdk::AnalyticsSdk* analytics = Sdk();
    if (!analytics) return;  // no analytics on this device: stays not ready
    // The callback holds a Ref rather than a bare this, so an answer that arrives after the
    // controller is destroyed is ignored.
    engine::Ref<FirebaseController> self(this);
    analytics->CheckAndFixDependencies([self](sdk::DependencyStatus status) {
        if (self) self->OnDependencyStatus(status);
    });
}

void FirebaseController::OnDependencyStatus(sdk::DependencyStatus status) {
    if (status != sdk::DependencyStatus::Available) {
        engine::Log::Error("Could not resolve all Firebase dependencies: " + std::string(sdk::DependencyStatusName(status)));
        return;
    }
    // Set before the event is raised, so a handler that logs straight away already passes
    // IsReady(). The release store pairs with the acquire load there.
    firebaseIsReady.store(true, std::memory_order_release);
    OnFirebaseReady.Raise();
}

void FirebaseController::SetUserId(const std::string& userId) {
    // The flag is set only from a check started on a non-null SDK, which is why the pointer is not
    // tested again here or in the methods below.
    if (IsReady()) Sdk()->SetUserId(userId);
}

void FirebaseController::SetUserProperty(const std::string& key, const std::string& value) {
    if (IsReady()) Sdk()->SetUserProperty(key, value);
}

bool FirebaseController::LogEvent(const std::string& name) {
    if (!IsReady()) return false;
    Sdk()->LogEvent(name);
    return true;
}

std::string FirebaseController::PaddedLevel(int level) {
    // Level 7 gives "007" and level 10 gives "010".
    return (level <= 9 ? "00" : "0") + std::to_string(level);
}

void FirebaseController::LogEventLevel(int level, bool start) {
    if (!IsReady() || level > kMaxLoggedLevel) return;
    Sdk()->LogEvent("lv_" + PaddedLevel(level) + (start ? "_begin" : "_end"));
}

void FirebaseController::LogEventLevel(const std::string& mode, int level, bool start) {
    if (!IsReady() || level > kMaxLoggedLevel) return;
    const std::string edge = start ? "_begin" : "_end";
    // With mode "hard", level 7 and start true, this sends "hard_begin_lv_007"; the next call
    // sends "level_begin" with the level as the integer 7, unpadded.
    Sdk()->LogEvent(mode + edge + "_lv_" + PaddedLevel(level));
    Sdk()->LogEvent("level" + edge, {{"mode", mode}, {"level", static_cast<int64_t>(level)}});
}

void FirebaseController::LogEventLevelComplete(int level, float duration, bool start) {
    if (!IsReady()) return;
    Sdk()->LogEvent("level_completed", {{"level", std::to_string(level)},
                                        {"action", std::string(start ? "start" : "finish")},
                                        {"duration", static_cast<double>(duration)}});
}

void FirebaseController::LogEventAdsRevenue(const std::string& position, const std::string& ad_unit,
                                            const std::string& ad_network, const std::string& ad_format, double revenue,
                                            const std::string& currency) {
    if (!IsReady()) return;
    Sdk()->LogEvent("ad_paid", {{"position", position},
                                {"ad_unit", ad_unit},
                                {"ad_format", ad_format},
                                {"ad_network", ad_network},
                                {"currency", currency},
                                {"value", revenue}});
}

void FirebaseController::LogEventAdsImpression(const std::string& position, const std::string& ad_format,
                                               double revenue, const std::string& currency) {
    if (!IsReady()) return;
    Sdk()->LogEvent("ad_impr", {{"position", position}, {"ad_format", ad_format}, {"currency", currency}, {"value", revenue}});
    // Reached only when ready, so an impression dropped above leaves no log line either.
    engine::Log::Warning(position + "|" + ad_format + "|" + engine::TextForm::Number(revenue));
}
