#pragma once
// Writes what the game decided about its ads into the trace: every ad hub event raised, with
// its arguments ("hub" records), and each request and its answer, the interstitial gate and
// the app-open lock ("ad" records). It listens to the hub and to the game's request notices
// of the running app (main thread); its subscriptions end with it.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/connection.h"
#include "sim/trace/trace.h"

namespace gamesim {

class AdDecisionRecorder {
public:
    // Subscribes at once: construct it once the app has started.
    explicit AdDecisionRecorder(sim::Trace& trace);
    AdDecisionRecorder(const AdDecisionRecorder&) = delete;
    AdDecisionRecorder& operator=(const AdDecisionRecorder&) = delete;

    // After every frame: a rewarded request that neither showed nor raised a not-ready cause
    // in its frame was refused without a word. Every frame: inline.
    void AfterFrame() {
        if (pendingRewarded_) AnswerRewarded("not_shown");
    }

private:
    void Hub(const std::string& event, nlohmann::ordered_json args = nlohmann::ordered_json::array());
    void Ad(const std::string& format, const std::string& event, std::initializer_list<sim::TraceField> fields);
    void Ad(const std::string& format, const std::string& event, nlohmann::ordered_json fields);
    void AnswerRewarded(const std::string& outcome);

    sim::Trace& trace_;
    std::optional<std::string> pendingRewarded_;  // the placement of a request not answered yet
    std::vector<engine::Connection> connections_;
};

}  // namespace gamesim
