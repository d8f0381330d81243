#pragma once
// Lays its object's children out in a column, top to bottom in child order. Plain data
// here: the interface host does the arranging; game code only holds and tweaks it.

#include "platform/engine/component.h"

namespace tmpl {

class VerticalLayoutGroup : public engine::Component {
public:
    struct Padding {
        float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    };

    Padding padding;
    float spacing = 0.0f;  // canvas units between two children
    bool childControlWidth = true;
    bool childControlHeight = false;
};

}  // namespace tmpl
