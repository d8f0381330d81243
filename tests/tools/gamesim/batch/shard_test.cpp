/*
 * Feeds ChooseShard a table of requests, each with its own made-up environment, and checks either
 * the chosen index, count and source or the start of the error. The environment goes in as a
 * lookup callback backed by a map, so the rows need no variables set in the test process.
 */
#include <gtest/gtest.h>

#include <map>

#include "gamesim/batch/shard.h"

namespace gamesim::batch {

TEST(Shard, ComesFromTheCommandLineOrFromTheJobArrayThatRunsIt) {
    using Env = std::map<std::string, std::string>;
    const struct {
        std::string given;
        Env env;
        int index, count;  // -1: refused
        // Only the start of the text has to match: the shard's source when the row is accepted,
        // the error when it is refused.
        std::string fromOrError;
    } cases[] = {
        {"", {}, 0, 1, ""},
        {"2/5", {}, 2, 5, ""},
        {"5/5", {}, -1, -1, "--shard: 5/5: expected I/N"},
        {"2-5", {}, -1, -1, "--shard: \"2-5\": expected I/N"},
        {"auto", {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 3, 4, "SLURM_ARRAY_TASK_ID/SLURM_ARRAY_TASK_COUNT"},
        // An array numbered from 1.
        {"auto", {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}}, 3, 4, "SLURM"},
        {"auto", {{"SLURM_ARRAY_TASK_ID", "3"}}, -1, -1, "--shard auto: SLURM_ARRAY_TASK_ID is set, but"},
        {"auto", {{"JOB_COMPLETION_INDEX", "1"}, {"GAMESIM_SHARDS", "8"}}, 1, 8, "JOB_COMPLETION_INDEX/GAMESIM_SHARDS"},
        {"auto", {{"JOB_COMPLETION_INDEX", "8"}, {"GAMESIM_SHARDS", "8"}}, -1, -1, "--shard: 8/8: expected I/N"},
        {"auto", {{"JOB_COMPLETION_INDEX", "1"}}, -1, -1, "--shard auto: JOB_COMPLETION_INDEX is set, but"},
        {"auto", {}, -1, -1, "--shard auto: neither a Slurm job array"},
    };
    for (const auto& c : cases) {
        // An absent name gives nullopt, which keeps an unset variable distinct from one set to an
        // empty string.
        const ShardChoice choice = ChooseShard(c.given, [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        if (c.index < 0) {
            EXPECT_FALSE(choice.shard) << c.given;
            EXPECT_EQ(choice.error.rfind(c.fromOrError, 0), 0u) << choice.error;
            continue;
        }
        // An ASSERT, because the lines below dereference the shard.
        ASSERT_TRUE(choice.shard) << choice.error;
        EXPECT_EQ(choice.shard->index, c.index);
        EXPECT_EQ(choice.shard->count, c.count);
        EXPECT_EQ(choice.shard->from.rfind(c.fromOrError, 0), 0u) << choice.shard->from;
    }
}

}  // namespace gamesim::batch
