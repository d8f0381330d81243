#pragma once
// The last few results of a pure function, with the inputs they came from. A result is used
// again only for inputs the same to the last bit (SameBits, a zero's sign included), so it is
// the very value the function would give: a component that asks the same question frame after
// frame (a facing from two positions that stand still, a turn that has come to rest) works it
// out once. `Inputs` is a plain struct of floats with no padding between its members.

#include <array>
#include <cstddef>
#include <type_traits>

#include "platform/engine/math.h"

namespace engine {

template <class Inputs, class Result, size_t N = 1>
class KeptResults {
    static_assert(N > 0);
    static_assert(std::is_trivially_copyable_v<Inputs>);

public:
    // The kept result for `inputs`, or `compute(inputs)`, which then takes the oldest's place.
    template <class Compute>
    const Result& Get(const Inputs& inputs, Compute&& compute) {
        for (size_t i = 0; i < count_; ++i) {
            if (SameBits(entries_[i].inputs, inputs)) return entries_[i].result;
        }
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % N;
        if (count_ < N) ++count_;
        entry.inputs = inputs;
        entry.result = compute(inputs);
        return entry.result;
    }

private:
    struct Entry {
        Inputs inputs{};
        Result result{};
    };
    std::array<Entry, N> entries_{};
    size_t count_ = 0;
    size_t next_ = 0;
};

}  // namespace engine
