#pragma once
// Which part of a study's devices one run plays: the devices whose index mod `count` is
// `index`. Given as "I/N", or "auto": from a Slurm job array (SLURM_ARRAY_TASK_ID and
// SLURM_ARRAY_TASK_COUNT, less SLURM_ARRAY_TASK_MIN when the array does not start at 0) or a
// Kubernetes Indexed Job (JOB_COMPLETION_INDEX, with the count in GAMESIM_SHARDS).

#include <functional>
#include <optional>
#include <string>

namespace gamesim::batch {

struct Shard {
    int index = 0;
    int count = 1;
    std::string from;  // where "auto" found it ("SLURM_ARRAY_TASK_ID/SLURM_ARRAY_TASK_COUNT")

    bool Holds(int device) const { return device % count == index; }
};

struct ShardChoice {
    std::optional<Shard> shard;
    std::string error;
};

using Environment = std::function<std::optional<std::string>(const std::string& name)>;
// The process's own environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

// Empty text: the whole study.
ShardChoice ChooseShard(const std::string& text, const Environment& environment = ProcessEnvironment);

}  // namespace gamesim::batch
