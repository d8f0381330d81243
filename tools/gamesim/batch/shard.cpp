/*
 * Works out which shard of a study this run plays, from the option text or from a job scheduler's
 * variables. ChooseShard splits or looks up the two numbers, Whole parses them strictly, and
 * Checked makes the final range test for both routes. Failure comes back as an error text with no
 * shard.
 */
#include "gamesim/batch/shard.h"

#include <charconv>
#include <cstdlib>

namespace gamesim::batch {

namespace {

std::optional<int> Whole(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "", "3x", "-1" and a number too large for int are all
    // refused.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

ShardChoice Checked(int index, int count, std::string from, const std::string& given) {
    // Indexes start at 0: with a count of 3, index 2 is the last one and 3 is refused.
    if (count < 1 || index < 0 || index >= count) {
        return {std::nullopt, "--shard: " + given + ": expected I/N with N at least 1 and I from 0 to N-1"};
    }
    return {Shard{index, count, std::move(from)}, ""};
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

ShardChoice ChooseShard(const std::string& text, const Environment& environment) {
    // The default shard is 0 of 1, and any device mod 1 is 0, so it holds them all.
    if (text.empty()) return {Shard{}, ""};
    if (text != "auto") {
        const auto slash = text.find('/');
        const auto index = slash == std::string::npos ? std::nullopt : Whole(text.substr(0, slash));
        const auto count = slash == std::string::npos ? std::nullopt : Whole(text.substr(slash + 1));
        if (!index || !count) return {std::nullopt, "--shard: \"" + text + "\": expected I/N (as 2/8) or auto"};
        return Checked(*index, *count, "", text);
    }
    // The outer optional tells whether the variable is set, the inner one whether it is a whole
    // number. The raw text is kept for error messages.
    auto read = [&](const char* name) -> std::optional<std::pair<std::string, std::optional<int>>> {
        auto value = environment(name);
        if (!value) return std::nullopt;
        return std::make_pair(*value, Whole(*value));
    };
    // Slurm is tried first, and bad Slurm values end in an error instead of falling through to
    // Kubernetes.
    if (auto id = read("SLURM_ARRAY_TASK_ID")) {
        auto count = read("SLURM_ARRAY_TASK_COUNT");
        auto min = read("SLURM_ARRAY_TASK_MIN");
        if (!id->second || !count || !count->second || (min && !min->second)) {
            return {std::nullopt, "--shard auto: SLURM_ARRAY_TASK_ID is set, but it or SLURM_ARRAY_TASK_COUNT (or _MIN) is not a whole number"};
        }
        // For an array of tasks 5 to 8, task 6 has base 5 and becomes shard 1 of 4.
        const int base = min ? *min->second : 0;
        return Checked(*id->second - base, *count->second, "SLURM_ARRAY_TASK_ID/SLURM_ARRAY_TASK_COUNT (Slurm job array)",
                       id->first + "/" + count->first);
    }
    if (auto index = read("JOB_COMPLETION_INDEX")) {
        auto count = read("GAMESIM_SHARDS");
        if (!index->second || !count || !count->second) {
            return {std::nullopt, "--shard auto: JOB_COMPLETION_INDEX is set, but it or GAMESIM_SHARDS is missing or not a whole number"};
        }
        return Checked(*index->second, *count->second, "JOB_COMPLETION_INDEX/GAMESIM_SHARDS (Kubernetes Indexed Job)",
                       index->first + "/" + count->first);
    }
    return {std::nullopt,
            "--shard auto: neither a Slurm job array (SLURM_ARRAY_TASK_ID) nor a Kubernetes Indexed Job (JOB_COMPLETION_INDEX) is in the environment"};
}

}  // namespace gamesim::batch
