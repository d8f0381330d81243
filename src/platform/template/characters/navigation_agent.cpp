#include "platform/template/characters/navigation_agent.h"

namespace tmpl {

float NavigationAgent::ArrivedBound(float stoppingDistance) { return engine::SquaredDistanceBoundAbove(stoppingDistance); }

}  // namespace tmpl
