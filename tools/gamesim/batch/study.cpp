/*
 * Turns a study's JSON text into a Study and draws values from the distributions it describes.
 * LoadStudyFile hands the file's text to ParseStudy, which calls Read to check and convert one
 * field after another; the first bad field throws a Fault, and ParseStudy makes it the load's
 * error. ParseStudy then plans every device once, so that a draw the scenario refuses stops the
 * load and not a run halfway through. The same pass gathers the server values that all devices
 * share, which ServedRemoteValues later needs.
 */
#include "gamesim/batch/study.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "gamesim/batch/device_plan.h"
#include "gamesim/results/study_summary.h"
#include "sim/scenario/input_file.h"
#include "sim/scenario/scenario_file.h"

namespace gamesim::batch {

namespace {

using Json = nlohmann::json;

// Thrown by the readers below and caught in ParseStudy, which puts the source and the field in
// front of the message. An empty field means that the message already names its source and is
// passed on as it is.
struct Fault {
    std::string field;
    std::string what;
};

// The population fields that are not scenario fields, or are drawn per app start.
const std::set<std::string> kSessionFields = {"duration", "hours_between_sessions", "internet_offline_share"};

double Number(const Json& v, const std::string& field, double min, double max) {
    if (!v.is_number()) throw Fault{field, "expected a number"};
    const double d = v.get<double>();
    // Written as a negated "inside the range" so that a NaN, for which both comparisons are false,
    // is refused as well.
    if (!(d >= min && d <= max)) throw Fault{field, fmt::format("expected a number from {} to {}, got {}", min, max, d)};
    return d;
}

int Whole(const Json& v, const std::string& field, int min, int max) {
    // The range is checked before the cast, so the number is known to fit an int. 3.0 is accepted
    // as 3, and 3.5 is refused.
    const double d = Number(v, field, min, max);
    if (d != std::floor(d)) throw Fault{field, "expected a whole number"};
    return static_cast<int>(d);
}

std::string Text(const Json& v, const std::string& field) {
    if (!v.is_string() || v.get<std::string>().empty()) throw Fault{field, "expected a non-empty text"};
    return v.get<std::string>();
}

// Refuses misspelt names, which would otherwise be skipped without a word and leave a default in
// force. The path goes in front of the name, so an unknown "sd" under population.duration is
// reported as population.duration.sd.
void OnlyKnown(const Json& object, const std::string& path, const std::set<std::string>& known) {
    for (const auto& [key, value] : object.items()) {
        if (known.count(key)) continue;
        const std::string name = key.empty() ? "\"\"" : key;  // an empty name still names a field
        throw Fault{path.empty() ? name : path + "." + name, "unknown field"};
    }
}

// [a, b] or {"NAME_A": a, "NAME_B": b}.
std::pair<double, double> Pair(const Json& v, const std::string& field, const char* nameA, const char* nameB) {
    // Both spellings give the same pair, in the order of the two names. What the numbers may be
    // relative to each other is for the caller to check.
    if (v.is_array()) {
        if (v.size() != 2) throw Fault{field, fmt::format("expected [{}, {}]", nameA, nameB)};
        return {Number(v[0], field + "[0]", -1e12, 1e12), Number(v[1], field + "[1]", -1e12, 1e12)};
    }
    if (!v.is_object()) throw Fault{field, fmt::format("expected [{}, {}] or {{\"{}\": .., \"{}\": ..}}", nameA, nameB, nameA, nameB)};
    OnlyKnown(v, field, {nameA, nameB});
    if (!v.contains(nameA) || !v.contains(nameB)) throw Fault{field, fmt::format("give both \"{}\" and \"{}\"", nameA, nameB)};
    return {Number(v[nameA], field + "." + nameA, -1e12, 1e12), Number(v[nameB], field + "." + nameB, -1e12, 1e12)};
}

// Anything that is not an object, be it a number, text, boolean or list, becomes a constant that
// every draw returns. An object is always read as a distribution, so a constant cannot itself be
// an object.
Distribution ReadDistribution(const Json& v, const std::string& field) {
    Distribution d;
    if (!v.is_object()) {
        if (v.is_null()) throw Fault{field, "expected a value or a distribution"};
        d.constant = v;
        return d;
    }
    OnlyKnown(v, field, {"uniform", "normal", "lognormal", "exponential", "beta", "choice", "min", "max"});
    // The kinds are tested one by one and counted, not chained with else, so that an object naming
    // two of them is refused at the end instead of the first one winning.
    int kinds = 0;
    if (v.contains("uniform")) {
        ++kinds;
        d.kind = Distribution::Kind::Uniform;
        std::tie(d.a, d.b) = Pair(v["uniform"], field + ".uniform", "low", "high");
        // Equal bounds are allowed, and each draw then gives that one number.
        if (d.a > d.b) throw Fault{field + ".uniform", "low is above high"};
    }
    if (v.contains("normal")) {
        ++kinds;
        d.kind = Distribution::Kind::Normal;
        std::tie(d.a, d.b) = Pair(v["normal"], field + ".normal", "mean", "sd");
        if (d.b < 0) throw Fault{field + ".normal.sd", "expected 0 or more"};
    }
    if (v.contains("lognormal")) {
        ++kinds;
        d.kind = Distribution::Kind::Lognormal;
        std::tie(d.a, d.b) = Pair(v["lognormal"], field + ".lognormal", "median", "sigma");
        if (d.a <= 0) throw Fault{field + ".lognormal.median", "expected more than 0"};
        if (d.b < 0) throw Fault{field + ".lognormal.sigma", "expected 0 or more"};
    }
    if (v.contains("exponential")) {
        ++kinds;
        d.kind = Distribution::Kind::Exponential;
        const Json& e = v["exponential"];
        if (!e.is_object()) throw Fault{field + ".exponential", "expected {\"mean\": ..}"};
        OnlyKnown(e, field + ".exponential", {"mean"});
        if (!e.contains("mean")) throw Fault{field + ".exponential", "give \"mean\""};
        d.a = Number(e["mean"], field + ".exponential.mean", 0.0, 1e12);
    }
    if (v.contains("beta")) {
        ++kinds;
        d.kind = Distribution::Kind::Beta;
        std::tie(d.a, d.b) = Pair(v["beta"], field + ".beta", "alpha", "beta");
        if (d.a <= 0 || d.b <= 0) throw Fault{field + ".beta", "expected both shapes above 0"};
    }
    if (v.contains("choice")) {
        ++kinds;
        d.kind = Distribution::Kind::Choice;
        const Json& c = v["choice"];
        const std::string cf = field + ".choice";
        if (!c.is_object()) throw Fault{cf, "expected {\"values\": [..], \"weights\": [..]}"};
        OnlyKnown(c, cf, {"values", "weights"});
        if (!c.contains("values") || !c["values"].is_array() || c["values"].empty()) throw Fault{cf + ".values", "expected a list of values"};
        for (const auto& value : c["values"]) d.values.push_back(value);
        if (c.contains("weights")) {
            const Json& w = c["weights"];
            // Draw walks the values and weights by the same index, so the two lists must be
            // equally long.
            if (!w.is_array() || w.size() != d.values.size()) throw Fault{cf + ".weights", "expected one weight per value"};
            for (size_t i = 0; i < w.size(); ++i) d.weights.push_back(Number(w[i], fmt::format("{}.weights[{}]", cf, i), 0.0, 1e12));
        } else {
            // Without weights each value gets 1.0, which makes them equally likely.
            d.weights.assign(d.values.size(), 1.0);
        }
        double total = 0;
        for (double w : d.weights) total += w;
        // Single weights may be 0, which rules a value out, but at least one must be positive for
        // the pick to have something to share out.
        if (total <= 0) throw Fault{cf + ".weights", "expected a weight above 0"};
    }
    if (kinds != 1) throw Fault{field, "give exactly one of \"uniform\", \"normal\", \"lognormal\", \"exponential\", \"beta\", \"choice\""};
    if (v.contains("min")) d.min = Number(v["min"], field + ".min", -1e12, 1e12);
    if (v.contains("max")) d.max = Number(v["max"], field + ".max", -1e12, 1e12);
    if (d.min && d.max && *d.min > *d.max) throw Fault{field, "min is above max"};
    return d;
}

// A number drawn for a session field: it must come out as a number within [low, high].
void CheckNumeric(const Distribution& d, const std::string& field) {
    // The planner reads a drawn value that is not a number as 0, so a text let through here would
    // quietly become a length or gap of 0. The kinds not tested here compute a number by
    // themselves.
    if (d.kind == Distribution::Kind::Constant && !d.constant.is_number()) throw Fault{field, "expected a number or a distribution"};
    if (d.kind == Distribution::Kind::Choice) {
        for (size_t i = 0; i < d.values.size(); ++i) {
            if (!d.values[i].is_number()) throw Fault{fmt::format("{}.choice.values[{}]", field, i), "expected a number"};
        }
    }
}

// A session's length is drawn for every app start, and a device may play many: a
// distribution that can draw a length below 0 is refused as it is written, and one above the
// longest session is held there.
void CheckSessionLength(const Distribution& d, const std::string& field) {
    using Kind = Distribution::Kind;
    // Set when the distribution, before its min is looked at, can give a negative length. A normal
    // with any spread has a tail below 0 however high its mean, while lognormal, exponential and
    // beta draws cannot fall below 0 with the parameters ReadDistribution accepts.
    bool below = false;
    switch (d.kind) {
        case Kind::Constant: below = d.constant.get<double>() < 0; break;
        case Kind::Choice:
            for (const auto& v : d.values) below = below || v.get<double>() < 0;
            break;
        case Kind::Uniform: below = d.a < 0; break;
        case Kind::Normal: below = d.b > 0 || d.a < 0; break;
        case Kind::Lognormal:
        case Kind::Exponential:
        case Kind::Beta: break;
    }
    // A normal of mean 300 and sd 60 is refused as it stands but accepted with "min": 0, since its
    // low tail is then held at 0.
    if (below && d.min && *d.min >= 0) below = false;
    // A max below 0 would pull the draws under 0 whatever the rest says.
    if (below || (d.max && *d.max < 0)) throw Fault{field, "can draw a length below 0 seconds: give \"min\" (0 or more)"};
}

// A metric the summary gives, by its name there.
std::string SummaryMetric(const std::string& name, const std::string& field) {
    const std::vector<std::string>& names = results::MetricNames();
    // The lookup is exact, and a miss lists the known names so that the author of the study can
    // correct the spelling.
    if (std::find(names.begin(), names.end(), name) != names.end()) return name;
    std::string known;
    for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
    throw Fault{field, fmt::format("unknown metric \"{}\" (the summary's metrics: {})", name, known)};
}

Variant ReadVariant(const Json& v, const std::string& field) {
    if (!v.is_object()) throw Fault{field, "expected an object"};
    OnlyKnown(v, field, {"name", "remote_config"});
    Variant variant;
    if (!v.contains("name")) throw Fault{field + ".name", "missing"};
    variant.name = Text(v["name"], field + ".name");
    if (v.contains("remote_config")) {
        // Checked as a scenario's server values are: the variant's are served the same way.
        sim::RemoteValuesRead read = sim::ReadRemoteConfigValues(v["remote_config"], field + ".remote_config");
        // The fault brings its own field path, which may lie deeper than the variant's
        // remote_config.
        if (!read.fault.empty()) throw Fault{read.faultField, read.fault};
        variant.remoteConfig = std::move(read.values);
    }
    return variant;
}

// Keeps of `common` the values this device is served too; the first device's start it.
void KeepCommon(const std::map<std::string, std::string>& served, bool first,
                std::map<std::string, std::optional<std::string>>& common) {
    // An entry in common has a text while every device so far was served that same text, and is
    // empty once one device differed or lacked the key. An empty entry differs from any text, so
    // it can never fill again: "1" from device 0 and "2" from device 1 leave it empty even if
    // device 2 has "1".
    for (auto& [key, value] : common) {
        const auto it = served.find(key);
        if (it == served.end() || value != it->second) value.reset();
    }
    for (const auto& [key, value] : served) {
        // A key first met on a later device was missing from the earlier ones, so it starts out
        // empty.
        if (!common.count(key)) common[key] = first ? std::optional(value) : std::nullopt;
    }
}

Study Read(const Json& json, const std::string& source, const std::string& baseDir, std::string& scenarioText,
           bool scenarioTextGiven) {
    if (!json.is_object()) throw Fault{"(top level)", "expected an object"};
    OnlyKnown(json, "", {"name", "seed", "devices", "sessions_per_device", "horizon_days", "scenario", "population", "variants",
                         "guard", "detect"});
    Study s;
    if (!json.contains("name")) throw Fault{"name", "missing"};
    s.name = Text(json["name"], "name");
    if (json.contains("seed")) {
        // Asks for an unsigned integer as JSON holds it, so -1 and 3.0 are both refused, and the
        // full 64-bit range is kept without a detour through double.
        if (!json["seed"].is_number_unsigned()) throw Fault{"seed", "expected a whole number of 0 or more"};
        s.seed = json["seed"].get<uint64_t>();
    }
    if (!json.contains("devices")) throw Fault{"devices", "missing"};
    s.devices = Whole(json["devices"], "devices", 1, 10000000);
    if (json.contains("horizon_days")) {
        s.horizonDays = Number(json["horizon_days"], "horizon_days", 0.0, 3650.0);
        // Number accepts its lower bound, so 0 has to be refused here.
        if (*s.horizonDays <= 0.0) throw Fault{"horizon_days", "expected more than 0 days"};
        s.sessionsPerDevice.reset();  // with a horizon, no limit unless one is given
    }
    // Read after the horizon, which clears the limit, so that a limit the study gives stands
    // beside the horizon. It may then go up to 100000, against 1000 without a horizon.
    if (json.contains("sessions_per_device")) {
        s.sessionsPerDevice = Whole(json["sessions_per_device"], "sessions_per_device", 1, s.horizonDays ? 100000 : 1000);
    }

    s.base = sim::DefaultScenario();
    if (json.contains("scenario")) {
        const Json& sc = json["scenario"];
        sim::ScenarioLoad load;
        bool inline_ = false;
        if (sc.is_string()) {
            // A relative path counts from the study's own directory: "../base.json" in a study
            // under "studies" becomes "base.json". An absolute path replaces the directory.
            const std::string path = (std::filesystem::path(baseDir) / sc.get<std::string>()).lexically_normal().string();
            // A caller that already holds the scenario's text, as it was when the study first ran
            // for instance, gets that text parsed and the disk is left alone. Otherwise the text
            // read here goes back through scenarioText, so that ParseStudy can store and hash it.
            if (!scenarioTextGiven) {
                sim::InputFile file = sim::ReadInputFile(path, "scenario file");
                if (!file) throw Fault{"scenario", file.error};
                scenarioText = std::move(*file.text);
            }
            load = sim::ParseScenario(scenarioText, path);
        } else if (sc.is_object()) {
            // An inline object is applied to a plain Scenario{}, not to DefaultScenario(), which
            // stands only when the study gives no scenario at all.
            load = sim::ApplyScenarioFields(sim::Scenario{}, sc, source + ": scenario");
            inline_ = true;
        } else {
            throw Fault{"scenario", "expected a scenario file's path or a scenario object"};
        }
        // The scenario's own error names its file (or this study's scenario object).
        if (!load) throw Fault{"", inline_ ? load.error : source + ": scenario: " + load.error};
        s.base = std::move(*load.scenario);
    }

    if (json.contains("population")) {
        const Json& p = json["population"];
        if (!p.is_object()) throw Fault{"population", "expected an object of field: distribution"};
        for (const auto& [key, value] : p.items()) {
            const std::string field = "population." + key;
            if (key == "internet_offline_share") {
                // A plain probability and not a distribution: each app start compares its own
                // uniform draw with it, so 0.25 takes about a quarter of the starts offline.
                s.internetOfflineShare = Number(value, field, 0.0, 1.0);
                continue;
            }
            Distribution d = ReadDistribution(value, field);
            // These are drawn per app start, so they are kept apart and never join deviceFields,
            // whose paths are applied to the scenario.
            if (key == "duration" || key == "hours_between_sessions") {
                CheckNumeric(d, field);
                if (key == "duration") CheckSessionLength(d, field);
                (key == "duration" ? s.duration : s.hoursBetweenSessions) = std::move(d);
                continue;
            }
            // PlanDevice splits the path at its dots, and ".a", "a." or "a..b" would each give a
            // step with an empty name.
            if (key.empty() || key.front() == '.' || key.back() == '.' || key.find("..") != std::string::npos) {
                throw Fault{field, "expected a dotted scenario field"};
            }
            // Compares the whole first step, so "seed" and "seed.x" are refused but "seedling" is
            // not. A drawn seed would have no effect anyway, since PlanSession sets the seed of
            // every app start.
            if (key == "actions" || key.rfind("actions.", 0) == 0 || key == "seed" || key.rfind("seed.", 0) == 0) {
                throw Fault{field, "the actions and the seed are not drawn per device"};
            }
            for (const auto& other : s.deviceFields) {
                // The shorter path is taken as the outer one, so the check does not depend on the
                // order of the fields. With the dot added, "banner" clashes with "banner.fill" but
                // "ban" does not clash with "banner". Without the check, one draw could overwrite
                // the other in the fields PlanDevice builds.
                const auto& [outer, inner] = key.size() < other.path.size() ? std::pair(key, other.path) : std::pair(other.path, key);
                if (inner.rfind(outer + ".", 0) == 0) {
                    throw Fault{"population." + inner, "lies inside population." + outer + ", which is drawn whole"};
                }
            }
            s.deviceFields.push_back({key, std::move(d)});
        }
    }

    if (!json.contains("variants")) throw Fault{"variants", "missing"};
    const Json& vs = json["variants"];
    if (!vs.is_array() || vs.empty()) throw Fault{"variants", "expected a list of at least one variant"};
    std::set<std::string> names;
    for (size_t i = 0; i < vs.size(); ++i) {
        Variant v = ReadVariant(vs[i], fmt::format("variants[{}]", i));
        // Rows carry the variant's name as their label, so two variants of one name could not be
        // told apart in the results.
        if (!names.insert(v.name).second) throw Fault{fmt::format("variants[{}].name", i), "\"" + v.name + "\" is given twice"};
        s.variants.push_back(std::move(v));
    }

    if (json.contains("guard")) s.guard = SummaryMetric(Text(json["guard"], "guard"), "guard");
    if (json.contains("detect")) {
        const Json& d = json["detect"];
        if (!d.is_object()) throw Fault{"detect", "expected an object of metric: share of the first variant's value (0.01 for 1 %)"};
        for (const auto& [key, value] : d.items()) {
            const std::string field = "detect." + key;
            const std::string metric = SummaryMetric(key, field);
            const double share = Number(value, field, 0.0, 100.0);
            // Number lets its lower bound of 0 through, and a difference of 0 is nothing to
            // detect.
            if (share <= 0.0) throw Fault{field, "expected a share above 0 (0.01 for 1 %)"};
            s.detect.emplace_back(metric, share);
        }
    }
    return s;
}

}  // namespace

std::vector<std::string> Study::VariantNames() const {
    std::vector<std::string> names;
    for (const auto& v : variants) names.push_back(v.name);
    return names;
}

nlohmann::ordered_json Study::ServedRemoteValues(const Variant& variant) const {
    using Ordered = nlohmann::ordered_json;
    Ordered served = Ordered::object();
    // Follows the order of the known keys. The variant's own value wins over the scenario's, null
    // marks a key whose scenario value is not the same on all devices, and a key that neither
    // serves is left out.
    for (const sim::RemoteConfigKey& key : sim::RemoteConfigKeys()) {
        std::optional<std::string> value;
        if (const auto it = variant.remoteConfig.find(key.name); it != variant.remoteConfig.end()) {
            value = it->second;
        } else if (const auto common = scenarioRemoteValues.find(key.name); common != scenarioRemoteValues.end()) {
            if (!common->second) {
                served[key.name] = nullptr;
                continue;
            }
            value = common->second;
        } else {
            continue;
        }
        // A number key's value is a number's shortest text, which reads as JSON.
        const Ordered number = key.type == sim::RemoteConfigKey::Type::Number ? Ordered::parse(*value, nullptr, false) : Ordered();
        // The text "0.5" comes out as the number 0.5 for a number key and stays the text "0.5" for
        // other keys. The parse above does not throw, so a number key whose text is not a number
        // falls back to its text.
        served[key.name] = number.is_number() ? number : Ordered(*value);
    }
    return served;
}

nlohmann::json Distribution::Draw(DrawRandom& random) const {
    double x = 0.0;
    switch (kind) {
        case Kind::Constant: return constant;
        case Kind::Choice: {
            double total = 0.0;
            for (double w : weights) total += w;
            // Picks a point on the line of weights laid end to end. With weights 1, 3, 4 and a
            // uniform of 0.25 the pick is 2.0; it is past the first weight, 1.0 remains, and that
            // is below 3, so the second value is returned.
            double pick = random.Uniform() * total;
            for (size_t i = 0; i < values.size(); ++i) {
                // The last value is taken without a comparison, so that rounding in the
                // subtractions cannot carry the pick past the end.
                if (pick < weights[i] || i + 1 == values.size()) return values[i];
                pick -= weights[i];
            }
            return values.back();
        }
        case Kind::Uniform: x = a + (b - a) * random.Uniform(); break;
        case Kind::Normal: x = a + b * random.Normal(); break;
        // A normal draw of 0 gives exactly a, which is why a is the median and not the mean.
        case Kind::Lognormal: x = a * std::exp(b * random.Normal()); break;
        // Inverts the exponential's distribution function: with a mean of 10, a uniform of 0 draws
        // 0 and one of 0.5 draws about 6.93.
        case Kind::Exponential: x = -a * std::log(1.0 - random.Uniform()); break;
        case Kind::Beta: {
            // The share of one gamma draw in the sum of two is beta distributed. The draws stand
            // in separate statements because the order of calls inside one expression is not
            // fixed, and another order would change the result for the same seed.
            const double g1 = random.Gamma(a);
            const double g2 = random.Gamma(b);
            x = g1 / (g1 + g2);
            break;
        }
    }
    // A draw outside the bounds is moved to the bound and not drawn again, so values pile up
    // there: a normal of mean 300 and sd 60 with min 240 returns exactly 240 about 16 % of the
    // time.
    if (min && x < *min) x = *min;
    if (max && x > *max) x = *max;
    return x;
}

StudyLoad ParseStudy(const std::string& text, const std::string& source, const std::string& baseDir,
                     const std::optional<std::string>& givenScenarioText) {
    StudyLoad load;
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        // Where and why, as for a scenario, but never an excerpt: the text may hold the ad account's key.
        load.error = source + ": not valid JSON: " + sim::JsonSyntaxError(text);
        return load;
    }
    std::string scenarioText = givenScenarioText.value_or("");
    try {
        Study study = Read(json, source, baseDir, scenarioText, givenScenarioText.has_value());
        // Set before the devices are planned, because PlanDevice begins its error messages with
        // it.
        study.source = source;
        study.text = text;
        study.scenarioText = scenarioText;
        // Covers both texts, so an edit to the scenario file alone changes the hash too. It is
        // padded to 16 hex digits.
        study.hash = fmt::format("{:016x}", MixBits(HashText(text), HashText(scenarioText)));
        // Every device's draws, checked as scenario fields before anything runs.
        for (int device = 0; device < study.devices; ++device) {
            // The draws depend only on the study and the device's index, so the plan checked here
            // is the one PlayDevice makes again later. The plan is then dropped, which keeps
            // memory flat however many devices there are.
            DevicePlan plan = PlanDevice(study, device);
            if (!plan.error.empty()) {
                load.error = plan.error;
                return load;
            }
            // Every app start of a device has the device's server values.
            KeepCommon(plan.scenario.remoteConfig.values, device == 0, study.scenarioRemoteValues);
        }
        load.study = std::move(study);
    } catch (const Fault& fault) {
        load.error = fault.field.empty() ? fault.what : source + ": " + fault.field + ": " + fault.what;
    }
    return load;
}

StudyLoad LoadStudyFile(const std::string& path) {
    sim::InputFile file = sim::ReadInputFile(path, "study file");
    if (!file) return StudyLoad{std::nullopt, std::move(file.error)};
    // The file's directory becomes the base for a relative scenario path. For a bare file name it
    // is empty, and the path then counts from the working directory.
    return ParseStudy(*file.text, path, std::filesystem::path(path).parent_path().string());
}

}  // namespace gamesim::batch
