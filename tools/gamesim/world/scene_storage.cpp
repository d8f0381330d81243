/*
 * Keeps amounts per currency under one capacity that they share, and sends them to the canvas at
 * start and after each add that stored something.
 */
#include "gamesim/world/scene_storage.h"

#include <algorithm>

namespace gamesim {

int SceneStorage::Total() const {
    int total = 0;
    for (const auto& r : contents) total += r.amount;
    return total;
}

int SceneStorage::Amount(tmpl::CurrencyType type) const {
    for (const auto& r : contents) {
        if (r.currency == type) return r.amount;
    }
    return 0;
}

int SceneStorage::Add(tmpl::CurrencyType type, int amount) {
    // With capacity 40 and 35 held, adding 10 stores 5; a negative amount stores nothing.
    const int stored = std::clamp(capacity - Total(), 0, std::max(amount, 0));
    if (stored == 0) return 0;
    auto it = std::find_if(contents.begin(), contents.end(), [type](const tmpl::Resource& r) { return r.currency == type; });
    if (it == contents.end()) {
        contents.push_back({type, stored});
    } else {
        it->amount += stored;
    }
    Redraw();
    return stored;
}

void SceneStorage::OnStart() {
    started = true;
    Redraw();
}

void SceneStorage::Redraw() {
    // Anything added before the start is drawn by OnStart.
    if (started && canvas) canvas->SetData(contents, capacity);
}

}  // namespace gamesim
