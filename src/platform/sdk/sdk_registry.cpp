/*
 * Keeps the registry in class-level state, reached through one accessor.
 */
#include "platform/sdk/sdk_registry.h"

#include "platform/engine/class_state.h"

namespace sdk {

SdkRegistry& SdkRegistry::Current() { return engine::ClassState<SdkRegistry>::Get(); }

}  // namespace sdk
