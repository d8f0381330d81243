#pragma once
// A text label. Rich-text tags (such as sprite tags) are kept as written.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ui/color.h"

namespace engine {

class TextLabel : public Component {
public:
    std::string text;
    Color color;
};

}  // namespace engine
