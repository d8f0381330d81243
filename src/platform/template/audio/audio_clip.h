#pragma once
// A sound asset, known by its name. Optional clip fields hold an empty AudioClipRef.

#include <memory>
#include <string>

namespace tmpl {

struct AudioClip {
    std::string name;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

inline AudioClipRef MakeAudioClip(std::string name) { return std::make_shared<const AudioClip>(AudioClip{std::move(name)}); }

}  // namespace tmpl
