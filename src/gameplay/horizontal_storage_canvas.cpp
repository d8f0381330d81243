/*
 * Fills the panel with indicators borrowed from a pool that the first created canvas builds and
 * later ones reuse through class-level state. SetData hands the old row back through Clear before
 * it takes one indicator per resource, so a refresh can use again what it has just returned. An
 * empty list shows the badge with the capacity instead.
 */
#include "gameplay/horizontal_storage_canvas.h"

#include <fmt/format.h>

#include <memory>

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"

namespace {
// Class-level: one pool for every storage canvas of the run, never rebuilt.
struct SharedPool {
    std::unique_ptr<HorizontalStorageCanvas::IndicatorsPool> indicatorsPool;
};
SharedPool& Shared() { return engine::ClassState<SharedPool>::Get(); }

constexpr int kInitialPoolSize = 10;
}  // namespace

HorizontalStorageCanvas::IndicatorsPool* HorizontalStorageCanvas::SharedIndicatorsPool() {
    return Shared().indicatorsPool.get();
}

void HorizontalStorageCanvas::OnCreate() {
    WorldSpaceCanvas::OnCreate();
    auto& shared = Shared();
    // The first canvas decides the pool's template: a later one finds the pool built, and its own
    // template is not used.
    if (!shared.indicatorsPool) {
        tmpl::PoolSettings settings;
        settings.name = "ResourceIndicator";
        settings.templateObject = resourceIndicatorTemplate;
        settings.size = kInitialPoolSize;
        settings.autoSizeIncrement = true;
        shared.indicatorsPool = std::make_unique<IndicatorsPool>(std::move(settings));
    }
}

void HorizontalStorageCanvas::SetData(const tmpl::ResourcesList& data, int capacity) {
    Clear();
    if (!Shared().indicatorsPool) {
        engine::Log::Error("HorizontalStorageCanvas '" + GetName() + "' was given data before it was created.", this);
        return;
    }
    auto& pool = *Shared().indicatorsPool;
    for (const auto& resource : data) {
        auto indicator = pool.GetPooledComponent();
        if (!indicator) continue;  // the pool has logged why
        if (indicatorsContainer) indicator->Assign(*indicatorsContainer);
        indicator->SetData(resource);
        indicators.push_back(indicator);
    }
    // Decided by the list, not by the indicators obtained, so the badge stays hidden even when the
    // pool gave none.
    if (!data.empty()) {
        if (emptyStorageIndicator) emptyStorageIndicator->SetActive(false);
    } else {
        if (emptyStorageIndicator) emptyStorageIndicator->SetActive(true);
        if (emptyStorageText) emptyStorageText->text = fmt::format("0/{0}", capacity);
    }
}

void HorizontalStorageCanvas::Clear() {
    for (const auto& indicator : indicators) {
        // One destroyed with an old container is simply gone; the pool replaces it.
        if (indicator) indicator->Clear();
    }
    // Emptied so that a second Clear can't give the same indicators back twice.
    indicators.clear();
}
