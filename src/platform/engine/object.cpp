/*
 * Gives each object a number from an atomic counter, starting at 1, and a pooled Lifetime that its
 * destructor marks dead.
 */
#include "platform/engine/object.h"

namespace engine {

namespace {
std::atomic<int> lastInstanceId{0};
}

Object::Object() : life_(std::allocate_shared<Lifetime>(BlockPoolAllocator<Lifetime>{})), instanceId_(++lastInstanceId) {}

Object::~Object() { MarkDead(); }

}  // namespace engine
