/*
 * Keeps the logging switch in per-run class state, reached through Class(), so setter and getter
 * share one value.
 */
#include "platform/template/ads/monetization.h"

#include "platform/engine/class_state.h"

namespace tmpl {

Monetization& Monetization::Class() { return engine::ClassState<Monetization>::Get(); }

bool Monetization::VerboseLogging() { return Class().verboseLogging_; }

void Monetization::SetVerboseLogging(bool on) { Class().verboseLogging_ = on; }

}  // namespace tmpl
