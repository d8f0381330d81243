/*
 * Turns scenario JSON into a Scenario, checking each member's type and range on the way. Read
 * walks the top level and hands the sections to their own readers, which go through Fields; a
 * member that is absent leaves the value already in the struct, so the same code reads a whole
 * file or lays a few fields over a base scenario. The first problem is thrown as a Fault and ends
 * the reading; the public functions catch it and return it as an error text, so no partly read
 * scenario gets out. The rest names actions, lists the remote config keys and derives seeds per
 * session.
 */
#include "sim/scenario/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/text.h"
#include "sim/scenario/scenario_file.h"

namespace sim {

namespace {

using Json = nlohmann::json;

// Thrown inside this file and caught by the public functions, which put the source name in front:
// a wrong reward_rate in a.json is reported as "a.json: mediation.reward_rate: expected a number
// ...".
struct Fault {
    std::string field;
    std::string what;
};

// Reads one JSON object: every member read is checked, and members nobody read are faults.
class Fields {
public:
    // Only a reference to the JSON is kept, so the object must outlive this reader. An empty path
    // stands for the top level, where members are named without a leading dot.
    Fields(const Json& json, std::string path) : json_(json), path_(std::move(path)) {
        if (!json_.is_object()) throw Fault{path_.empty() ? "(top level)" : path_, "expected an object"};
    }
    // Call once every member has been read: what is left over is a fault.
    void Done() const {
        // Nothing calls this by itself: a reader that leaves it out accepts misspelled members
        // silently. It has to come after the last Find, as a member not yet asked for counts as
        // unknown.
        for (const auto& [key, value] : json_.items()) {
            if (!read_.count(key)) throw Fault{Path(key), "unknown field"};
        }
    }

    // The key counts as read even when it is absent, which does no harm because Done only looks at
    // members that exist. The pointer leads into the JSON and is valid as long as that is.
    const Json* Find(const std::string& key) {
        read_.insert(key);
        auto it = json_.find(key);
        return it == json_.end() ? nullptr : &*it;
    }
    std::string Path(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

    // An absent member leaves `out` as it was. The typed readers below do the same, and both the
    // defaults and the overlay on a base scenario rest on it.
    void Number(const std::string& key, double& out, double min, double max) {
        if (const Json* v = Find(key)) out = ReadNumber(*v, Path(key), min, max);
    }
    void Number(const std::string& key, float& out, double min, double max) {
        if (const Json* v = Find(key)) out = static_cast<float>(ReadNumber(*v, Path(key), min, max));
    }
    void Integer(const std::string& key, uint64_t& out) {
        if (const Json* v = Find(key)) {
            // Taken as an integer and not through ReadNumber, since a double holds whole numbers
            // exactly only up to 2^53 and a seed may use all 64 bits. In parsed text, -1 and 1.0
            // are both refused.
            if (!v->is_number_unsigned()) throw Fault{Path(key), "expected a whole number of 0 or more"};
            out = v->get<uint64_t>();
        }
    }
    void Integer(const std::string& key, int& out, int min, int max) {
        if (const Json* v = Find(key)) out = static_cast<int>(ReadNumber(*v, Path(key), min, max, true));
    }
    void Integer(const std::string& key, int64_t& out, int64_t min, int64_t max) {
        // The value and its bounds pass through double, so limits given here should stay within
        // 2^53 to be exact.
        if (const Json* v = Find(key)) out = static_cast<int64_t>(ReadNumber(*v, Path(key), double(min), double(max), true));
    }
    void Text(const std::string& key, std::string& out) {
        if (const Json* v = Find(key)) out = ReadText(*v, Path(key));
    }
    void Text(const std::string& key, std::optional<std::string>& out) {
        // A present but empty text gives an optional that holds "", which is not the same as none;
        // callers that need a real value check for that themselves.
        if (const Json* v = Find(key)) out = ReadText(*v, Path(key));
    }
    void Flag(const std::string& key, bool& out) {
        if (const Json* v = Find(key)) {
            if (!v->is_boolean()) throw Fault{Path(key), "expected true or false"};
            out = v->get<bool>();
        }
    }
    // [low, high] with low <= high.
    void Range(const std::string& key, double& low, double& high, double min, double max) {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_array() || v->size() != 2) throw Fault{Path(key), "expected [low, high]"};
        // Both ends go into locals first, so `low` and `high` change together and only once the
        // pair has passed. Equal ends are allowed and give a fixed value.
        const double a = ReadNumber((*v)[0], Path(key) + "[0]", min, max);
        const double b = ReadNumber((*v)[1], Path(key) + "[1]", min, max);
        if (a > b) throw Fault{Path(key), "low is above high"};
        low = a;
        high = b;
    }
    template <class T>
    void Choice(const std::string& key, T& out, const std::vector<std::pair<std::string, T>>& choices) {
        const Json* v = Find(key);
        if (!v) return;
        const std::string text = ReadText(*v, Path(key));
        std::string names;
        // The match is exact, including case. Names are gathered while searching, so the list in
        // the error is complete only because a miss has gone through all the choices.
        for (const auto& [name, value] : choices) {
            if (name == text) {
                out = value;
                return;
            }
            names += (names.empty() ? "" : ", ") + name;
        }
        throw Fault{Path(key), "expected one of " + names + ", got \"" + text + "\""};
    }

    static double ReadNumber(const Json& v, const std::string& path, double min, double max, bool whole = false) {
        if (!v.is_number()) throw Fault{path, "expected a number"};
        const double d = v.get<double>();
        // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
        // refused as well.
        if (!(d >= min && d <= max)) {
            throw Fault{path, fmt::format("expected a number from {} to {}, got {}", min, max, d)};
        }
        // Judges the value and not its spelling: 2.0 passes as a whole number, 2.5 does not.
        if (whole && d != std::floor(d)) throw Fault{path, "expected a whole number"};
        return d;
    }
    static std::string ReadText(const Json& v, const std::string& path) {
        if (!v.is_string()) throw Fault{path, "expected a text"};
        return v.get<std::string>();
    }

private:
    const Json& json_;
    std::string path_;
    std::set<std::string> read_;
};

// Upper bound for the times in this file, and also the bound in both directions for numeric remote
// config values.
constexpr double kLong = kScenarioLongestSeconds;

// Shared by the three full-screen formats. The path comes from the parent, so an error names the
// format, as in "mediation.app_open.latency[1]".
void ReadFormat(Fields& parent, const std::string& key, MediationFormatPolicy& format) {
    const Json* v = parent.Find(key);
    if (!v) return;
    Fields f(*v, parent.Path(key));
    f.Number("fill", format.fillRate, 0.0, 1.0);
    f.Range("latency", format.loadLatencyMin, format.loadLatencyMax, 0.0, kLong);
    f.Range("revenue", format.revenueMin, format.revenueMax, 0.0, 1000.0);
    f.Number("display_failure", format.displayFailureRate, 0.0, 1.0);
    f.Range("open_seconds", format.openSecondsMin, format.openSecondsMax, 0.0, kLong);
    f.Done();
}

// "faults": {"duplicate_notice": 0.05, ..., "init_never_completes": false}: each rate a chance
// from 0 to 1, each switch true or false; any other name is an error.
template <class Faults>
void ReadFaults(Fields& parent, Faults& faults, const std::vector<std::pair<std::string, bool*>>& switches) {
    const Json* v = parent.Find("faults");
    if (!v) return;
    Fields f(*v, parent.Path("faults"));
    // The accepted names come from the fault type itself, so a rate added to RateNames, with its
    // Rate, can be set from a file without a change here. Switches are not in that list and are
    // passed in by the caller.
    for (const auto& name : Faults::RateNames()) f.Number(name, *faults.Rate(name), 0.0, 1.0);
    for (const auto& [name, flag] : switches) f.Flag(name, *flag);
    f.Done();
}

// The SDK key is kept apart from the policy, in an optional of its own. The policy's seed has no
// member here: Read sets it from the scenario's seed, and a "seed" in this section is an unknown
// field.
void ReadMediation(Fields& top, MediationPolicy& m, std::optional<std::string>& sdkKey) {
    const Json* v = top.Find("mediation");
    if (!v) return;
    Fields f(*v, "mediation");
    f.Text("sdk_key", sdkKey);
    // No key at all is allowed and leaves the optional alone; only a key that is given but empty
    // is refused.
    if (sdkKey && sdkKey->empty()) throw Fault{"mediation.sdk_key", "expected a non-empty text"};
    f.Number("init_delay", m.initializationDelay, 0.0, kLong);
    ReadFormat(f, "interstitial", m.interstitial);
    ReadFormat(f, "rewarded", m.rewarded);
    ReadFormat(f, "app_open", m.appOpen);
    f.Number("reward_rate", m.rewardRate, 0.0, 1.0);
    f.Flag("pauses_app_while_on_screen", m.pausesAppWhileOnScreen);
    if (const Json* b = f.Find("banner")) {
        Fields banner(*b, "mediation.banner");
        banner.Number("fill", m.bannerFillRate, 0.0, 1.0);
        // The lower bound is above zero because this is the time between two reloads, which must
        // not be zero.
        banner.Number("refresh", m.bannerRefreshSeconds, 0.001, kLong);
        banner.Range("revenue", m.bannerRevenueMin, m.bannerRevenueMax, 0.0, 1000.0);
        banner.Done();
    }
    if (const Json* n = f.Find("networks")) {
        if (!n->is_array() || n->empty()) throw Fault{"mediation.networks", "expected a list of network names"};
        // A given list replaces the old one, so the default network does not stay in the draw
        // beside the named ones. An empty list was refused above, which leaves at least one name
        // to draw.
        m.networks.clear();
        for (size_t i = 0; i < n->size(); ++i) m.networks.push_back(Fields::ReadText((*n)[i], fmt::format("mediation.networks[{}]", i)));
    }
    f.Choice<sdk::ConsentFlowUserGeography>("geography", m.configuration.consentFlowUserGeography,
                                            {{"Unknown", sdk::ConsentFlowUserGeography::Unknown},
                                             {"Gdpr", sdk::ConsentFlowUserGeography::Gdpr},
                                             {"Other", sdk::ConsentFlowUserGeography::Other}});
    ReadFaults(f, m.faults,
               {{"off_main_thread", &m.faults.off_main_thread}, {"init_never_completes", &m.faults.init_never_completes}});
    f.Done();
}

// The stand-alone banner section; the mediation SDK's own banner is read from "mediation.banner"
// into another policy.
void ReadBanner(Fields& top, SimBannerPolicy& b) {
    const Json* v = top.Find("banner");
    if (!v) return;
    Fields f(*v, "banner");
    f.Number("init_delay", b.initializationSeconds, 0.0, kLong);
    f.Number("fill", b.fillRate, 0.0, 1.0);
    if (const Json* units = f.Find("fill_by_unit")) {
        if (!units->is_object()) throw Fault{"banner.fill_by_unit", "expected an object of ad unit id: fill"};
        for (const auto& [id, rate] : units->items()) {
            // Entries are set one unit at a time: a unit named here overrides its earlier rate,
            // and units that a base scenario set but this object does not name keep theirs.
            b.fillRateByUnit[id] = Fields::ReadNumber(rate, "banner.fill_by_unit." + id, 0.0, 1.0);
        }
    }
    f.Range("latency", b.minLoadSeconds, b.maxLoadSeconds, 0.0, kLong);
    f.Number("impression_seconds", b.impressionSeconds, 0.0, kLong);
    // Range works on doubles, so the whole micros make a round trip through them. The cast back
    // drops a fraction: 1500.7 becomes 1500. Without the member, the two values return unchanged,
    // as long as they are within 2^53.
    double low = static_cast<double>(b.minRevenueMicros), high = static_cast<double>(b.maxRevenueMicros);
    f.Range("revenue_micros", low, high, 0.0, 1e12);
    b.minRevenueMicros = static_cast<int64_t>(low);
    b.maxRevenueMicros = static_cast<int64_t>(high);
    f.Text("currency", b.currencyCode);
    f.Range("collapse_after", b.minCollapseSeconds, b.maxCollapseSeconds, 0.0, kLong);
    f.Number("refresh", b.refreshSeconds, 0.0, kLong);
    ReadFaults(f, b.faults, {{"init_never_completes", &b.faults.init_never_completes}});
    f.Done();
}

void ReadPlayer(Fields& top, PlayerSettings& p) {
    const Json* v = top.Find("player");
    if (!v) return;
    Fields f(*v, "player");
    f.Choice<PlayerSettings::Model>("model", p.model,
                                    {{"script", PlayerSettings::Model::Script}, {"agent", PlayerSettings::Model::Agent}});
    if (const Json* s = f.Find("session")) {
        Fields session(*s, "player.session");
        // The median of a lognormal must be above zero, since its logarithm sets the centre of the
        // distribution.
        session.Number("median", p.session.median, 0.001, kLong);
        session.Number("sigma", p.session.sigma, 0.001, 10.0);
        session.Done();
    }
    if (const Json* a = f.Find("activity")) {
        Fields activity(*a, "player.activity");
        activity.Number("mean_gap", p.activity.meanGap, 0.0, kLong);
        activity.Number("tap_gap", p.activity.tapGap, 0.0, kLong);
        if (const Json* w = activity.Find("weights")) {
            Fields weights(*w, "player.activity.weights");
            auto& ws = p.activity.weights;
            // The pairs tie each JSON name to the field it fills. A new activity weight needs an
            // entry here, or Done refuses its name.
            for (auto [name, weight] : {std::pair{"play", &ws.play}, {"inventory", &ws.inventory}, {"upgrades", &ws.upgrades},
                                        {"store", &ws.store}, {"skins", &ws.skins}, {"chest", &ws.chest}, {"pause", &ws.pause}}) {
                weights.Number(name, *weight, 0.0, 1e6);
            }
            weights.Done();
        }
        activity.Done();
    }
    f.Number("rewarded_propensity", p.rewardedPropensity, 0.0, 1.0);
    if (const Json* s = f.Find("fatigue")) {
        Fields fatigue(*s, "player.fatigue");
        fatigue.Number("interstitial", p.fatigue.interstitial, 0.0, 100.0);
        fatigue.Number("app_open", p.fatigue.appOpen, 0.0, 100.0);
        fatigue.Number("rewarded", p.fatigue.rewarded, 0.0, 100.0);
        // A half-life is divided by when a decay is worked out, so zero is kept out.
        fatigue.Number("half_life", p.fatigue.halfLife, 0.001, kLong);
        fatigue.Number("hazard", p.fatigue.hazard, 0.0, 100.0);
        fatigue.Done();
    }
    if (const Json* r = f.Find("return")) {
        Fields comeBack(*r, "player.return");
        comeBack.Number("base", p.returning.base, 0.0, 1.0);
        comeBack.Number("ad_load_elasticity", p.returning.adLoadElasticity, 0.0, 10.0);
        comeBack.Number("reference_ads_per_hour", p.returning.referenceAdsPerHour, 0.0, 3600.0);
        comeBack.Number("half_life_sessions", p.returning.halfLifeSessions, 0.0, 1e6);
        comeBack.Done();
    }
    f.Done();
}

// Reads one entry of "actions": when it happens, on one of two clocks, and the one thing it does.
// `path` is the entry's own place, such as "actions[2]", so errors lead back to it.
ScenarioAction ReadAction(const Json& v, const std::string& path) {
    Fields f(v, path);
    ScenarioAction a;
    if (const Json* at = f.Find("at")) a.atGame = Fields::ReadNumber(*at, f.Path("at"), 0.0, kLong);
    if (const Json* at = f.Find("at_real")) a.atReal = Fields::ReadNumber(*at, f.Path("at_real"), 0.0, kLong);
    // Equal here means both clocks were given or neither was; each is an error.
    if (a.atGame.has_value() == a.atReal.has_value()) throw Fault{path, "give exactly one of \"at\" (game seconds) and \"at_real\""};
    // Counts the action members found. All of them are looked up even after a hit, so that two in
    // one entry are noticed instead of the later one quietly winning.
    int kinds = 0;
    if (const Json* t = f.Find("tap")) {
        a.kind = ScenarioAction::Kind::Tap;
        a.target = Fields::ReadText(*t, f.Path("tap"));
        ++kinds;
    }
    if (const Json* p = f.Find("move_player")) {
        a.kind = ScenarioAction::Kind::MovePlayer;
        if (!p->is_array() || p->size() != 3) throw Fault{f.Path("move_player"), "expected [x, y, z]"};
        for (int i = 0; i < 3; ++i) {
            // The index goes into the error path, so a bad y in the third action is named
            // "actions[2].move_player[1]".
            a.position[i] = static_cast<float>(Fields::ReadNumber((*p)[i], fmt::format("{}[{}]", f.Path("move_player"), i), -1e6, 1e6));
        }
        ++kinds;
    }
    if (const Json* s = f.Find("pause")) {
        a.kind = ScenarioAction::Kind::Pause;
        a.seconds = Fields::ReadNumber(*s, f.Path("pause"), 0.0, kLong);
        ++kinds;
    }
    if (const Json* s = f.Find("time_scale")) {
        a.kind = ScenarioAction::Kind::TimeScale;
        a.scale = static_cast<float>(Fields::ReadNumber(*s, f.Path("time_scale"), 0.0, 100.0));
        ++kinds;
    }
    if (const Json* s = f.Find("internet")) {
        a.kind = ScenarioAction::Kind::Internet;
        if (!s->is_boolean()) throw Fault{f.Path("internet"), "expected true or false"};
        a.reachable = s->get<bool>();
        ++kinds;
    }
    if (const Json* s = f.Find("remove_ads")) {
        a.kind = ScenarioAction::Kind::RemoveAds;
        if (!s->is_boolean()) throw Fault{f.Path("remove_ads"), "expected true or false"};
        a.removeAds = s->get<bool>();
        ++kinds;
    }
    if (const Json* s = f.Find("quit")) {
        a.kind = ScenarioAction::Kind::Quit;
        // The member is only a marker, so false has no meaning and is refused instead of being
        // taken as "do not quit".
        if (!s->is_boolean() || !s->get<bool>()) throw Fault{f.Path("quit"), "expected true"};
        ++kinds;
    }
    // Runs before Done, so an entry with a misspelled action, such as {"at": 1, "jump": true},
    // gets the list of valid names and not just "unknown field".
    if (kinds != 1) {
        throw Fault{path,
                    "give exactly one of \"tap\", \"move_player\", \"pause\", \"time_scale\", \"internet\", "
                    "\"remove_ads\", \"quit\""};
    }
    f.Done();
    return a;
}

// `s` is a copy of the starting scenario: the defaults for a file, or the base for an overlay.
// What the JSON does not mention stays as it was there, and the caller's base is not touched if a
// Fault cuts the reading short.
Scenario Read(const Json& json, Scenario s = {}) {
    Fields top(json, "");
    top.Text("name", s.name);
    top.Integer("seed", s.seed);
    top.Number("duration", s.duration, 0.0, kLong);
    top.Flag("expect_errors", s.expectErrors);
    if (const Json* v = top.Find("device")) {
        Fields d(*v, "device");
        d.Text("id", s.device.id);
        if (s.device.id && s.device.id->empty()) throw Fault{"device.id", "expected a non-empty text"};
        if (const Json* screen = d.Find("screen")) {
            Fields sc(*screen, "device.screen");
            sc.Integer("width", s.device.screen.width, 1, 100000);
            sc.Integer("height", s.device.screen.height, 1, 100000);
            sc.Number("dpi", s.device.screen.dpi, 1.0, 10000.0);
            sc.Done();
        }
        d.Flag("internet", s.device.internet);
        d.Integer("earlier_sessions", s.device.earlierSessions, 0, 1000000);
        // These device texts are optional: leaving one out keeps what is there, while an empty one
        // is refused so that "not given" has only one form.
        for (auto [key, field] : {std::pair{"brand", &s.device.brand}, std::pair{"model", &s.device.model},
                                  std::pair{"os_version", &s.device.osVersion}, std::pair{"language", &s.device.language},
                                  std::pair{"country", &s.device.country}}) {
            d.Text(key, *field);
            if (*field && (*field)->empty()) throw Fault{d.Path(key), "expected a non-empty text"};
        }
        d.Done();
    }
    if (const Json* v = top.Find("analytics")) {
        Fields a(*v, "analytics");
        using S = sdk::DependencyStatus;
        // The accepted names are built from DependencyStatusName, so the file uses the same words
        // as that function. A status left out of this list cannot be chosen.
        std::vector<std::pair<std::string, S>> statuses;
        for (S status : {S::Available, S::UnavailableDisabled, S::UnavailableInvalid, S::UnavailableMissing,
                         S::UnavailablePermission, S::UnavailableUpdateRequired, S::UnavailableUpdating, S::UnavailableOther}) {
            statuses.emplace_back(std::string(sdk::DependencyStatusName(status)), status);
        }
        a.Choice<S>("status", s.analytics.status, statuses);
        a.Number("delay", s.analytics.delay, 0.0, kLong);
        a.Done();
    }
    if (const Json* v = top.Find("remote_config")) {
        Fields r(*v, "remote_config");
        r.Choice<FetchAnswer>("answer", s.remoteConfig.answer,
                              {{"success", FetchAnswer::Success},
                               {"failure", FetchAnswer::Failure},
                               {"throttled", FetchAnswer::Throttled},
                               {"pending", FetchAnswer::Pending},
                               {"canceled", FetchAnswer::Canceled}});
        r.Number("delay", s.remoteConfig.delay, 0.0, kLong);
        r.Number("throttle_seconds", s.remoteConfig.throttleSeconds, 0.0, kLong);
        if (const Json* values = r.Find("values")) {
            // This function reports a problem as data because it is also called from outside; here
            // it is turned back into a Fault, already carrying the full path, to join the common
            // error route.
            RemoteValuesRead read = ReadRemoteConfigValues(*values, "remote_config.values");
            if (!read.fault.empty()) throw Fault{read.faultField, read.fault};
            // Values are laid over the existing ones key by key, so keys that only the base sets
            // stay.
            for (auto& [key, value] : read.values) s.remoteConfig.values[key] = std::move(value);
        }
        r.Done();
    }
    ReadMediation(top, s.mediation, s.mediationSdkKey);
    ReadBanner(top, s.banner);
    ReadPlayer(top, s.player);
    if (const Json* v = top.Find("actions")) {
        if (!v->is_array()) throw Fault{"actions", "expected a list of actions"};
        // Actions are added after those the starting scenario already has, in the order of the
        // list; they are not sorted by time here.
        for (size_t i = 0; i < v->size(); ++i) s.actions.push_back(ReadAction((*v)[i], fmt::format("actions[{}]", i)));
    }
    top.Done();
    // Comes after the fields have been read, so a status other than Available turns this on even
    // where the file says "expect_errors": false. With Available, the file's or the base's own
    // choice stands.
    if (s.analytics.status != sdk::DependencyStatus::Available) s.expectErrors = true;
    // Copied last so that the mediation draws follow the final seed, also when an overlay changes
    // nothing but "seed".
    s.mediation.seed = s.seed;
    return s;
}

}  // namespace

// The names are the same words that ReadAction accepts as members, so both must change together.
// The switch has no default, which lets a compiler with that warning on point out a kind that was
// added but not named.
std::string ScenarioAction::KindName() const {
    switch (kind) {
        case Kind::Tap: return "tap";
        case Kind::MovePlayer: return "move_player";
        case Kind::Pause: return "pause";
        case Kind::TimeScale: return "time_scale";
        case Kind::Internet: return "internet";
        case Kind::RemoveAds: return "remove_ads";
        case Kind::Quit: return "quit";
    }
    return "tap";
}

// Uses only the field that belongs to the kind; the others may hold leftovers of their defaults.
// Quit has no target and gives an empty text.
std::string ScenarioAction::TargetText() const {
    switch (kind) {
        case Kind::Tap: return target;
        case Kind::MovePlayer:
            return fmt::format("({}, {}, {})", engine::TextForm::Number(position.x), engine::TextForm::Number(position.y),
                               engine::TextForm::Number(position.z));
        case Kind::Pause: return engine::TextForm::Number(seconds) + " s";
        case Kind::TimeScale: return engine::TextForm::Number(scale);
        case Kind::Internet: return reachable ? "on" : "off";
        case Kind::RemoveAds: return removeAds ? "on" : "off";
        case Kind::Quit: return "";
    }
    return "";
}

const std::vector<RemoteConfigKey>& RemoteConfigKeys() {
    using Type = RemoteConfigKey::Type;
    // Built at the first call and kept for the life of the program, which is why
    // FindRemoteConfigKey can hand out pointers into it. Number entries hold their value as text
    // too. A key has to be listed here before a scenario may set it.
    static const std::vector<RemoteConfigKey> keys = {
        {"admobAdaptiveBannerIdChain", Type::Text, ""},
        {"admobCollapsibleBannerIdChain", Type::Text, ""},
        {"admobChainReloadDelayed", Type::Number, "1"},
        {"interstitialAd_Interval", Type::Number, "25"},
        {"collapsibleBannerAd_Interval", Type::Number, "5"},
        {"collapsibleBannerShowDelayTime", Type::Number, "0.3"},
        {"interstitialAdRewarded_Interval", Type::Number, "20"},
        {"showRateLevelData", Type::Text, "2|5|9|15|25"},
    };
    return keys;
}

const RemoteConfigKey* FindRemoteConfigKey(const std::string& name) {
    // Compares whole names, including case, so the spelling must be the one in the table. An
    // unknown name gives null, which callers have to check.
    for (const auto& key : RemoteConfigKeys()) {
        if (key.name == name) return &key;
    }
    return nullptr;
}

// Checks values against the table and brings them to text. Its own catch turns a Fault into the
// result's two fault fields, so callers see no exception of that kind.
RemoteValuesRead ReadRemoteConfigValues(const nlohmann::json& values, const std::string& field) {
    RemoteValuesRead read;
    try {
        if (!values.is_object()) throw Fault{field, "expected an object of key: value"};
        for (const auto& [key, value] : values.items()) {
            const std::string path = field + "." + key;
            const RemoteConfigKey* known = FindRemoteConfigKey(key);
            if (!known) throw Fault{path, "the game reads no such key"};
            if (known->type == RemoteConfigKey::Type::Text) {
                read.values[key] = Fields::ReadText(value, path);
                continue;
            }
            // Numbers may come as JSON numbers or as text. Text is converted into this copy first,
            // so both go through the same range check below.
            Json number = value;
            if (value.is_string()) {
                // Wholly a number: no white space, no sign but a minus, nothing after it.
                const std::string& text = value.get_ref<const std::string&>();
                double d = 0.0;
                // from_chars does not depend on the locale, so the decimal sign is a point
                // everywhere. It stops at the first character that does not fit, hence the
                // comparison of `end`: "5x" converts to 5 but is refused.
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
                // Text such as "1e999" has the form of a number but does not fit a double, so it
                // is answered with the allowed range.
                if (ec == std::errc::result_out_of_range) {
                    throw Fault{path, fmt::format("expected a number from {} to {}", -kLong, kLong)};
                }
                // The finite test is needed because from_chars accepts "inf" and "nan". Empty text
                // ends here as well, through the error code.
                if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) {
                    throw Fault{path, "expected a number"};
                }
                number = d;
            }
            // Written anew from the double, so different spellings of one number, such as "2.50"
            // and 2.5, are stored as the same text.
            read.values[key] = engine::TextForm::Number(Fields::ReadNumber(number, path, -kLong, kLong));
        }
    } catch (const Fault& fault) {
        // All or nothing: keys accepted before the bad one are dropped, so a result with a fault
        // carries no values.
        read.values.clear();
        read.faultField = fault.field;
        read.fault = fault.what;
    }
    return read;
}

uint64_t SessionSeed(uint64_t seed, int session) {
    // The first session runs on the scenario's own seed, unmixed; only later ones get a derived
    // seed.
    if (session <= 1) return seed;
    // One step of SplitMix64 over the seed and the session number: nearby seeds and sessions
    // give unrelated streams.
    uint64_t z = seed + 0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(session);
    // The arithmetic is unsigned and wraps by design. Each of these steps can be undone, so for a
    // given later session two different seeds cannot end in the same result. Changing a constant
    // or shift changes every later session's draws.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

ScenarioLoad ParseScenario(const std::string& text, const std::string& source) {
    ScenarioLoad load;
    // With exceptions off, a syntax error comes back as a discarded value, so the catch below only
    // has to deal with Fault.
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        // Where and why, but never an excerpt: the text may hold the ad account's key.
        load.error = source + ": not valid JSON: " + JsonSyntaxError(text);
        return load;
    }
    try {
        load.scenario = Read(json);
    } catch (const Fault& fault) {
        load.error = source + ": " + fault.field + ": " + fault.what;
    }
    return load;
}

// Reads `fields` with the same rules as a file, but starting from a copy of `base`. On a fault the
// result has an error and no scenario, even if some fields had already been read.
ScenarioLoad ApplyScenarioFields(const Scenario& base, const nlohmann::json& fields, const std::string& source) {
    ScenarioLoad load;
    try {
        load.scenario = Read(fields, base);
    } catch (const Fault& fault) {
        load.error = source + ": " + fault.field + ": " + fault.what;
    }
    return load;
}

ScenarioLoad LoadScenarioFile(const std::string& path) {
    ScenarioFileText file = ReadScenarioFile(path);
    // The error already names the file, so it is passed on without a prefix; from here on,
    // ParseScenario puts `path` in front of what it finds.
    if (!file.text) return ScenarioLoad{std::nullopt, std::move(file.error)};
    return ParseScenario(*file.text, path);
}

}  // namespace sim
