#pragma once
// Text that leaves the program (the trace, the printed timeline) is UTF-8: a stored record or a
// cached value may hold any bytes, so what does not decode is shown as U+FFFD.

#include <string>
#include <string_view>

namespace sim {

// `text` with each byte that is not part of a well-formed UTF-8 sequence, and each sequence cut
// short, replaced by U+FFFD (as the trace's JSON writer does). Valid text comes back unchanged.
std::string ValidUtf8(std::string_view text);

}  // namespace sim
