#pragma once
// Kinds of enemies the enemy catalogue can give.

namespace tmpl {

enum class EnemyType : int {
    Skeleton = 1,
};

}  // namespace tmpl
