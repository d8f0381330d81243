#pragma once
// A storage building in the world: what it holds, up to its capacity, shown on the storage
// canvas above it.

#include "gameplay/horizontal_storage_canvas.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/template/resources/resource.h"

namespace gamesim {

class SceneStorage : public engine::Component {
public:
    // Set in the scene.
    engine::Ref<HorizontalStorageCanvas> canvas;
    int capacity = 40;
    tmpl::ResourcesList contents;  // what it starts with, in the order the canvas shows it

    // Stores what fits; the answer is how much did.
    int Add(tmpl::CurrencyType type, int amount);
    int Total() const;
    int Amount(tmpl::CurrencyType type) const;

protected:
    // The canvas has made its pool by then (it is created with the world).
    void OnStart() override;

private:
    void Redraw();

    bool started = false;
};

}  // namespace gamesim
