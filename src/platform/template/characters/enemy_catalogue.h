#pragma once
// The game data's enemy catalogue: which template object makes each enemy type, and a pool
// per type so that enemies that were unloaded are used again. Class-level, one per run.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/template/characters/base_enemy_behavior.h"
#include "platform/template/characters/enemy_type.h"
#include "platform/template/pool/component_pool.h"

namespace tmpl {

class EnemyCatalogue {
public:
    static EnemyCatalogue& Get();

    // `prefab` must give its object a BaseEnemyBehavior (or a class derived from it).
    void Register(EnemyType type, engine::Prefab prefab, std::string name = "Enemy");
    bool Has(EnemyType type) const { return pools_.count(type) != 0; }

    // An enemy of `type`: an unloaded one from the pool, or a new one. Its object is active;
    // Spawn places it. Empty for a type with no template (logged once per type).
    engine::Ref<BaseEnemyBehavior> GetEnemy(EnemyType type);
    // Enemy objects made for `type` so far.
    int CreatedCount(EnemyType type) const;

private:
    std::map<EnemyType, std::unique_ptr<ComponentPool<BaseEnemyBehavior>>> pools_;
    std::set<EnemyType> reportedMissing_;
};

}  // namespace tmpl
