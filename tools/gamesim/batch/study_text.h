#pragma once
// A study's text as gamesim writes it anywhere (a results file, a merged one): the ad account's
// key (`mediation.sdk_key`, in an inline scenario or drawn by the population) replaced by
// "<redacted>". The study's hash is of the text as given, so two studies that differ only in
// the key are still two studies.

#include <string>

namespace gamesim::batch {

// `text` itself when it holds no key; otherwise the study written again without it.
std::string RedactedStudyText(const std::string& text);

}  // namespace gamesim::batch
