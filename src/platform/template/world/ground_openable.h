#pragma once
// The protocol by which a ground tile tells what stands on it that it opened or was hidden.

namespace tmpl {

class GroundOpenable {
public:
    virtual ~GroundOpenable() = default;
    // `immediately`: no appearing animation (a saved world being restored).
    virtual void OnGroundOpen(bool immediately) = 0;
    virtual void OnGroundHidden(bool immediately) = 0;
};

}  // namespace tmpl
