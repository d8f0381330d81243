#include "gamesim/batch/device_plan.h"

#include <algorithm>

#include <fmt/format.h>

namespace gamesim::batch {

namespace {

// A player who comes back once a day, when the study does not say.
constexpr double kDefaultHoursBetweenSessions = 24.0;

// The name of a device's segment among its draws (no scenario field has it).
constexpr const char* kSegmentDraw = "segment";

// The stream of one field of one device, and of one app start where the field varies by it.
DrawRandom Stream(const Study& study, int device, const std::string& field, int session = 0) {
    const uint64_t deviceStream = MixBits(study.seed, static_cast<uint64_t>(device));
    return DrawRandom(MixBits(MixBits(deviceStream, HashText(field)), static_cast<uint64_t>(session)));
}

double DrawNumber(const Distribution& d, DrawRandom random) {
    const nlohmann::json value = d.Draw(random);
    return value.is_number() ? value.get<double>() : 0.0;
}

// The segment a device's draws name, or nullptr (with `error` set when the study has segments).
const Segment* SegmentOf(const Study& study, const nlohmann::json& draws, int device, int& index, std::string& error) {
    index = -1;
    if (study.segments.empty()) return nullptr;
    const auto it = draws.find(kSegmentDraw);
    for (size_t i = 0; it != draws.end() && i < study.segments.size(); ++i) {
        if (*it == study.segments[i].name) {
            index = static_cast<int>(i);
            return &study.segments[i];
        }
    }
    error = fmt::format("{}: device {}: no draw of one of population.segments", study.source, device);
    return nullptr;
}

}  // namespace

uint64_t SessionSeed(uint64_t studySeed, int device, int session) {
    // 63 bits, so that the results file's signed integers hold it as it is.
    return MixBits(MixBits(studySeed, static_cast<uint64_t>(device)), 0x5eed0000ULL + static_cast<uint64_t>(session)) >> 1;
}

DevicePlan PlanDevice(const Study& study, int device) {
    nlohmann::ordered_json draws = nlohmann::ordered_json::object();
    if (!study.segments.empty()) {
        DrawRandom random = Stream(study, device, kSegmentDraw);
        draws[kSegmentDraw] = study.segmentDraw.Draw(random);
    }
    int index = -1;
    std::string error;
    const Segment* segment = SegmentOf(study, draws, device, index, error);
    for (const auto* fields : {&study.deviceFields, segment ? &segment->deviceFields : nullptr}) {
        if (!fields) continue;
        for (const auto& field : *fields) {
            DrawRandom random = Stream(study, device, field.path);
            draws[field.path] = field.distribution.Draw(random);
        }
    }
    return PlanDevice(study, device, draws);
}

DevicePlan PlanDevice(const Study& study, int device, const nlohmann::json& draws) {
    DevicePlan plan;
    const Segment* segment = SegmentOf(study, draws, device, plan.segment, plan.error);
    if (!plan.error.empty()) return plan;
    if (segment) plan.draws[kSegmentDraw] = segment->name;
    std::vector<PopulationField> drawn = study.deviceFields;
    if (segment) drawn.insert(drawn.end(), segment->deviceFields.begin(), segment->deviceFields.end());
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& field : drawn) {
        if (!draws.contains(field.path)) {
            plan.error = fmt::format("{}: device {}: no draw of population.{}", study.source, device, field.path);
            return plan;
        }
        // "banner.fill" -> {"banner": {"fill": ...}}, one name a step: a '/' or '~' in a name is
        // part of it (the study reader has made sure no field lies inside another).
        nlohmann::json* at = &fields;
        for (size_t start = 0;;) {
            const size_t dot = field.path.find('.', start);
            at = &(*at)[field.path.substr(start, dot - start)];
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        *at = draws[field.path];
        plan.draws[field.path] = draws[field.path];
    }
    const std::string where = fmt::format("{}: population (device {})", study.source, device);
    sim::ScenarioLoad deviceScenario = sim::ApplyScenarioFields(study.base, fields, where);
    if (!deviceScenario) {
        plan.error = deviceScenario.error;
        return plan;
    }
    plan.scenario = std::move(*deviceScenario.scenario);
    return plan;
}

SessionPlan PlanSession(const Study& study, const DevicePlan& plan, int device, int session) {
    SessionPlan s{plan.scenario, 0.0};
    if (study.duration) {
        const double drawn = DrawNumber(*study.duration, Stream(study, device, "duration", session));
        s.scenario.duration = std::clamp(drawn, 0.0, sim::kScenarioLongestSeconds);
    } else if (s.scenario.player.IsAgent()) {
        // An agent leaves when it has had enough: no cap unless the study draws one.
        s.scenario.duration = sim::kScenarioLongestSeconds;
    }
    if (study.internetOfflineShare) {
        s.scenario.device.internet = !(Stream(study, device, "internet_offline_share", session).Uniform() < *study.internetOfflineShare);
    }
    s.scenario.seed = SessionSeed(study.seed, device, session);
    s.scenario.mediation.seed = s.scenario.seed;
    if (session > 1) {
        const std::optional<Distribution>& hours =
            plan.segment >= 0 && study.segments[static_cast<size_t>(plan.segment)].hoursBetweenSessions
                ? study.segments[static_cast<size_t>(plan.segment)].hoursBetweenSessions
                : study.hoursBetweenSessions;
        s.hoursBefore = hours ? std::max(0.0, DrawNumber(*hours, Stream(study, device, "hours_between_sessions", session)))
                              : kDefaultHoursBetweenSessions;
    }
    return s;
}

}  // namespace gamesim::batch
