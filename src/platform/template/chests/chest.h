#pragma once
// A chest in the world: locked until the player unlocks it (by watching an ad at its
// panel), after which everything that listens to chests hears that this one opened.

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/template/animation/method_table.h"

namespace tmpl {

// Its opening animation calls PlayChestOpenParticle through the object's animator event
// listener, which the chest links itself to at creation.
class Chest : public engine::Component, public Reflectable {
public:
    // Class-level: raised with the chest each time a chest is unlocked.
    static engine::Event<Chest&>& OnChestUnlocked();

    bool IsUnlocked() const { return isUnlocked_; }
    // Marks the chest unlocked and raises the notice. An unlocked chest stays as it is and
    // raises nothing; the answer says whether this call unlocked it.
    bool Unlock();

    const MethodTable& GetMethodTable() const override;
    int ParticlesPlayed() const { return particlesPlayed_; }

protected:
    void OnCreate() override;

private:
    void PlayChestOpenParticle() { ++particlesPlayed_; }

    bool isUnlocked_ = false;
    int particlesPlayed_ = 0;
};

}  // namespace tmpl
