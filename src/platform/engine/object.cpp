#include "platform/engine/object.h"

namespace engine {

namespace {
std::atomic<int> lastInstanceId{0};
}

Object::Object() : life_(std::make_shared<Lifetime>()), instanceId_(++lastInstanceId) {}

Object::~Object() { MarkDead(); }

}  // namespace engine
