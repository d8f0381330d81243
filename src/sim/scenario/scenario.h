#pragma once
// A scenario: one app start on a simulated device. Its seed and duration, the device, how
// analytics, remote configuration and both ad SDKs behave, and what the player does when.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/device.h"
#include "platform/engine/math.h"
#include "platform/sdk/analytics_sdk.h"
#include "sim/analytics/sim_remote_config_sdk.h"
#include "sim/banner_network/sim_banner_network_sdk.h"
#include "sim/mediation/sim_mediation_sdk.h"
#include "sim/scenario/player_settings.h"

namespace sim {

// The longest time a scenario may give anything, the session's duration included (seconds).
inline constexpr double kScenarioLongestSeconds = 1e7;

struct ScenarioAction {
    enum class Kind {
        Tap,         // press the named button or placement (`target`)
        MovePlayer,  // put the player character at `position`
        Pause,       // send the app to the background for `seconds` real seconds, then back
        TimeScale,   // set the game's time scale to `scale`
        Internet,    // the device gains (`reachable` true) or loses its internet connection
        RemoveAds,   // the player removes ads (`removeAds` true) or has them back, as the game does it
        Quit,        // the app quits; the run ends
    };
    Kind kind = Kind::Tap;
    // When: game seconds (`at`) or real seconds (`at_real`), exactly one of them.
    std::optional<double> atGame;
    std::optional<double> atReal;
    std::string target;
    engine::Vector3 position{0.0f};
    double seconds = 0.0;
    float scale = 1.0f;
    bool reachable = true;
    bool removeAds = true;

    // "tap", "move_player", ... as written in a scenario file.
    std::string KindName() const;
    // "mainmenu_play", "(1, 0, 2)", "5 s", ... for the timeline and the trace.
    std::string TargetText() const;
};

struct Scenario {
    std::string name = "default session";
    uint64_t seed = 1;
    double duration = 120.0;  // real seconds of the session, unless it quits earlier

    struct Device {
        std::optional<std::string> id;  // default: the install's own random id, kept in the store
        engine::ScreenInfo screen;
        bool internet = true;  // at start; actions change it
        // The device has seen at least this many app starts before this one (a returning
        // player on a store that has not been played yet).
        int earlierSessions = 0;
        // What the analytics service's export says of the phone; the game never reads them.
        // None: an analytics export draws them for the device.
        std::optional<std::string> brand, model, osVersion, language, country;
    } device;

    struct Analytics {
        sdk::DependencyStatus status = sdk::DependencyStatus::Available;
        double delay = 0.3;  // real seconds until the dependency check answers
    } analytics;

    struct RemoteConfig {
        FetchAnswer answer = FetchAnswer::Success;
        double delay = 1.0;  // real seconds until the fetch answers
        double throttleSeconds = 3600.0;
        std::map<std::string, std::string> values;  // what the server holds
    } remoteConfig;

    MediationPolicy mediation;
    // The account key the game hands the mediation SDK, when the scenario overrides it.
    std::optional<std::string> mediationSdkKey;
    SimBannerPolicy banner;

    // The scenario provokes errors on purpose, so error lines in the log are no breach.
    // Asking analytics for a failed dependency check implies it.
    bool expectErrors = false;

    // In the order they happen.
    std::vector<ScenarioAction> actions;

    // Who plays: the actions above (the script), or an agent, which plays the actions that are
    // not a player's (internet, pause, time scale, remove_ads) and makes its own taps.
    PlayerSettings player;

    // The device's UTC clock when the app starts (not read from a file: a study sets it, so
    // that consecutive app starts lie hours apart). None: the engine's default start.
    std::optional<engine::UtcTime> utcStart;
};

struct ScenarioLoad {
    std::optional<Scenario> scenario;
    std::string error;  // "FILE: FIELD: what is wrong"
    explicit operator bool() const { return scenario.has_value(); }
};

// Reads a scenario file. Every field is checked: an unknown field, a field of the wrong
// type or a value out of range gives an error naming the file and the field.
ScenarioLoad LoadScenarioFile(const std::string& path);
// The same for text already read; `source` names it in errors.
ScenarioLoad ParseScenario(const std::string& text, const std::string& source);

// A remote-configuration key the game reads, with its type and built-in default (as the
// game writes it). A scenario's server values are checked against these.
struct RemoteConfigKey {
    enum class Type { Text, Number };
    std::string name;
    Type type = Type::Text;
    std::string defaultValue;
};
const std::vector<RemoteConfigKey>& RemoteConfigKeys();
const RemoteConfigKey* FindRemoteConfigKey(const std::string& name);

// Server values read from `values`, an object of key: value, as a scenario's
// `remote_config.values` and a study variant's `remote_config` give them. The service keeps
// every value as text and the game reads a number key with GetDouble, so a number key takes a
// number or a text that is wholly one ("7.25"), served as that number ("7.250" is served as
// "7.25"); a text key takes a text.
struct RemoteValuesRead {
    std::map<std::string, std::string> values;  // key -> what the service serves
    // The first value that does not read: its field (`field`.KEY) and what is wrong with it.
    std::string faultField, fault;
};
RemoteValuesRead ReadRemoteConfigValues(const nlohmann::json& values, const std::string& field);

// The seed of the random draws of one app start: the scenario's seed for session 1, and a
// stream of its own for each later session on the same store.
uint64_t SessionSeed(uint64_t seed, int session);

// Reads `fields` (an object in the scenario file's form, every member optional) over `base`:
// what the object names replaces the base's value, actions are added after the base's. The
// same checks as for a file; `source` names it in errors.
ScenarioLoad ApplyScenarioFields(const Scenario& base, const nlohmann::json& fields, const std::string& source);

// A few minutes of an ordinary session: the player starts a game, fights, opens pages,
// watches rewarded ads for a chest and a skin, buys an upgrade and quits.
Scenario DefaultScenario();

}  // namespace sim
