/*
 * Gives each registered enemy type its own pool and passes requests to it, so types never share
 * objects. Register has to come before GetEnemy for a type, since an unknown one yields an empty
 * reference.
 */
#include "platform/template/characters/enemy_catalogue.h"

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"

namespace tmpl {

EnemyCatalogue& EnemyCatalogue::Get() { return engine::ClassState<EnemyCatalogue>::Get(); }

void EnemyCatalogue::Register(EnemyType type, engine::Prefab prefab, std::string name) {
    PoolSettings settings;
    settings.name = std::move(name);
    settings.templateObject = std::move(prefab);
    settings.size = 0;  // enemies are made when first needed
    settings.autoSizeIncrement = true;
    // Registering a type again replaces its pool object with a new one.
    pools_[type] = std::make_unique<ComponentPool<BaseEnemyBehavior>>(std::move(settings));
}

engine::Ref<BaseEnemyBehavior> EnemyCatalogue::GetEnemy(EnemyType type) {
    const auto it = pools_.find(type);
    if (it == pools_.end()) {
        // The insert succeeds only the first time, so a caller that asks every frame does not
        // flood the log.
        if (reportedMissing_.insert(type).second) {
            engine::Log::Error("Enemy catalogue has no enemy of type " + std::to_string(static_cast<int>(type)) + ".");
        }
        return {};
    }
    return it->second->GetPooledComponent();
}

int EnemyCatalogue::CreatedCount(EnemyType type) const {
    const auto it = pools_.find(type);
    return it == pools_.end() ? 0 : it->second->CreatedCount();
}

}  // namespace tmpl
