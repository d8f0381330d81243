#pragma once
// Who plays a session: the scenario's own timed actions (the script), or a model of a player
// (the agent) that taps what the game shows, leaves when its quit hazard says so and comes
// back, or not, between app starts. Every number here is a prior (docs/player-model.md has
// each one's source), uncalibrated until the game's own data replace it; this is the one place
// the defaults are written, and a study may draw each field by its path. Chosen together, and
// measured over a study's device loop (scenarios/studies/player_defaults.json): with today's
// settings the observed median session is about 5.5 minutes, day-1 retention about 29 % and
// day-7 about 5 % (with the studies' spread of return.base), and one more forced ad per
// play-hour costs about 2 % of play per install in all.

namespace sim {

struct PlayerSettings {
    enum class Model { Script, Agent };
    Model model = Model::Script;  // "model": "script" | "agent"

    // How long a player stays when no ad disturbs them: lognormal in real seconds.
    struct Session {
        double median = 400.0;  // "median", seconds
        double sigma = 0.8;     // "sigma", of the logarithm
    } session;

    // What the player does while in the game: an activity after an exponential gap, chosen by
    // its weight; the taps of one activity follow each other after gaps of their own.
    struct Activity {
        double meanGap = 15.0;  // "mean_gap", real seconds between activities
        double tapGap = 2.0;    // "tap_gap", mean real seconds between the taps of one activity
        struct Weights {
            double play = 4.0;  // walk the world (through the collapsible banner's trigger)
            double inventory = 2.0;
            double upgrades = 2.0;
            double store = 1.0;
            double skins = 1.0;
            double chest = 1.0;
            double pause = 0.3;  // the pause page (its close is an interstitial's placement)
        } weights;
    } activity;

    // The chance that the player takes a rewarded offer that is on screen.
    double rewardedPropensity = 0.35;  // "rewarded_propensity"

    // In-session annoyance S: rises by the format's weight at each full-screen ad shown and
    // halves every `halfLife` real seconds; the quit hazard is multiplied by exp(hazard * S).
    struct Fatigue {
        double interstitial = 1.0;
        double appOpen = 0.7;   // "app_open"
        double rewarded = 0.0;  // an ad the player chose
        double halfLife = 180.0;  // "half_life", real seconds
        double hazard = 0.15;
    } fatigue;

    // Coming back after an app start: min(1, base * exp(-adLoadElasticity * (A - reference))),
    // A being the forced full-screen ads per play-hour so far, recent app starts weighing more
    // (each app start's weight halves with every `halfLifeSessions` app starts after it).
    struct Return {
        // The chance of coming back at the reference load: the mean of the spread the shipped
        // studies draw, beta(2.9, 2.1); players differ, and one value for all cannot give both
        // day-1 and day-7 retention.
        double base = 0.58;
        double adLoadElasticity = 0.0036;   // "ad_load_elasticity", per forced ad per play-hour
        // Today's load as the agent meets it in the studies' population (whose fills are drawn
        // below 1), so `base` is the chance at today's load.
        double referenceAdsPerHour = 43.0;  // "reference_ads_per_hour"
        double halfLifeSessions = 3.0;      // "half_life_sessions", app starts
    } returning;  // "return"

    bool IsAgent() const { return model == Model::Agent; }
};

}  // namespace sim
