/*
 * Records each flight in a shared list and times its landing with a routine on a runner object.
 * SpawnCurrency checks the request, appends the flight and starts Fly, which waits, marks the
 * entry landed and then calls the callback. A flight is known by its index, so entries must not be
 * removed or reordered while one is in the air.
 */
#include "platform/template/currency/floating_cloud.h"

#include <algorithm>

#include "platform/engine/class_state.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/template/currency/currency_type.h"

namespace tmpl {

namespace {

// Owns the flights' timed routines; lives on an object of its own, kept across scene loads.
class FloatingCloudRunner : public engine::Component {
public:
    // Takes the callback by value because the routine outlives the call that started it; a
    // reference would dangle after the wait.
    engine::Routine Fly(size_t index, std::function<void()> onHit) {
        co_await engine::WaitForRealSeconds(FloatingCloud::kFlightSeconds);
        // Marked first, so a callback that reads FlightsInAir no longer counts this flight.
        Land(index);
        if (onHit) onHit();
    }
    std::function<void(size_t)> Land;
};

}  // namespace

FloatingCloud& FloatingCloud::Class() { return engine::ClassState<FloatingCloud>::Get(); }

const std::vector<FloatingCloud::Flight>& FloatingCloud::Flights() { return Class().flights_; }

size_t FloatingCloud::FlightsInAir() {
    const auto& flights = Class().flights_;
    return static_cast<size_t>(std::count_if(flights.begin(), flights.end(), [](const Flight& f) { return !f.landed; }));
}

void FloatingCloud::SpawnCurrency(const std::string& key, engine::RectTransform& from, engine::RectTransform& to,
                                  int elementsAmount, const std::string& text, std::function<void()> onHit) {
    FloatingCloud& cloud = Class();
    const auto hit = [&onHit] {
        if (onHit) onHit();
    };
    if (!CurrencyTypeFromName(key)) {
        engine::Log::Error("Currency cloud: no currency is named \"" + key + "\"; nothing flies");
        hit();
        return;
    }
    if (elementsAmount < 0) {
        engine::Log::Error("Currency cloud: cannot fly " + std::to_string(elementsAmount) + " icons of " + key);
        hit();
        return;
    }
    // With 0 icons the flight is listed as landed from the start and never counts as in the air.
    cloud.flights_.push_back(Flight{key, engine::Ref<engine::RectTransform>(from), engine::Ref<engine::RectTransform>(to),
                                    elementsAmount, text, engine::Time::RealTime(), elementsAmount == 0});
    if (elementsAmount == 0) {
        hit();
        return;
    }

    if (!cloud.runner_) {
        engine::Engine& engine = engine::Engine::Current();
        engine::SceneObject& object = engine.CreateObject("FloatingCloud");
        engine.KeepAcrossLoads(object);
        auto& runner = object.AddComponent<FloatingCloudRunner>();
        // Finds the flight by index on landing, since later flights may move the vector's storage.
        runner.Land = [](size_t index) { Class().flights_[index].landed = true; };
        cloud.runner_ = engine::Ref<engine::Component>(runner);
    }
    auto* runner = static_cast<FloatingCloudRunner*>(cloud.runner_.Get());
    // The index is that of the flight just appended: the third flight gets 2.
    runner->StartRoutine(runner->Fly(cloud.flights_.size() - 1, std::move(onHit)));
}

}  // namespace tmpl
