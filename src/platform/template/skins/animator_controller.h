#pragma once
// An animation controller asset: the state graph a character model plays, known by name. As
// with the Animator, there are no clips here; the player code only hands it to a model.

#include <string>

namespace tmpl {

struct AnimatorController {
    std::string name;
};

}  // namespace tmpl
