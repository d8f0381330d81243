#pragma once
// Currency icons flying across the interface from one rectangle to another, as a reward
// lands in a balance. Only the flight is shown: the caller changes the balance itself.
//
// A flight lasts kFlightSeconds of real time, so it also runs while the game is paused; its
// hit callback runs once, when the icons reach the target. Class-level: the flights of one
// run are kept for tests and the trace to read.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/ui/rect_transform.h"

namespace tmpl {

class FloatingCloud {
public:
    static constexpr float kFlightSeconds = 0.6f;

    struct Flight {
        std::string key;  // a currency name, e.g. "Coins"
        engine::Ref<engine::RectTransform> from;
        engine::Ref<engine::RectTransform> to;
        int elements = 0;
        std::string text;  // empty for none
        double startRealTime = 0.0;
        bool landed = false;
    };

    // Flies `elementsAmount` icons of the currency named `key`. With no icons to fly (0) the
    // callback runs at once. An unknown key or a negative count is logged and the callback
    // runs at once, so whoever waits for it goes on. `onHit` may be empty.
    static void SpawnCurrency(const std::string& key, engine::RectTransform& from, engine::RectTransform& to,
                              int elementsAmount, const std::string& text, std::function<void()> onHit);

    static const std::vector<Flight>& Flights();
    static size_t FlightsInAir();

    // Public for ClassState; use the static operations.
    FloatingCloud() = default;

private:
    static FloatingCloud& Class();

    std::vector<Flight> flights_;
    engine::Ref<engine::Component> runner_;  // owns the flights' routines
};

}  // namespace tmpl
