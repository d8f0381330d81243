#pragma once
// What a played session tells a study about its player: the time behind full-screen ads, the
// ads shown by kind, and why the session ended.

namespace gamesim {

enum class EndReason {
    Quit,    // the agent left
    Cap,     // the scenario's duration ran out first
    Script,  // a scripted session, which ends as its actions and duration say
};

struct PlayOutcome {
    double adSeconds = 0.0;    // real seconds with a full-screen ad on screen
    int forcedAds = 0;         // interstitials and app-open ads shown
    int rewardedShows = 0;     // rewarded ads shown
    int collapsibleShows = 0;  // collapsible banner impressions (the summary's bottom_collapsible shows)
    EndReason endReason = EndReason::Script;
};

// "quit", "cap", "script".
const char* EndReasonName(EndReason reason);

}  // namespace gamesim
