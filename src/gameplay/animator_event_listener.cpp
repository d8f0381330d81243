/*
 * Runs a method of the linked object when an animation event names it. OnAnimationEvent lets
 * through events with the expected function name, and OnEvent takes the method from the cache or
 * looks it up in the linked type's table. Before invoking, it checks that the object still exists
 * and that the method fits its type. Initialise must come before the other calls; CacheMethods
 * only fills the same cache early.
 */
#include "gameplay/animator_event_listener.h"

#include <fmt/format.h>

#include "platform/engine/log.h"

int32_t AnimatorEventListener::NameHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (const unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash);
}

void AnimatorEventListener::Initialise(tmpl::Reflectable& linked) {
    linkedClass = &linked;
    linkedClassType = &linked.GetMethodTable();
    // The listener does not own the linked object. For an engine object it keeps a weak reference
    // to the lifetime record, which can be tested without keeping the object alive.
    if (const auto* object = dynamic_cast<const engine::Object*>(&linked)) {
        linkedLifetime = object->GetLifetime();
        linkedHasLifetime = true;
    } else {
        // Clears what an earlier link may have left, so the old object's lifetime is not used to
        // judge the new one.
        linkedLifetime.reset();
        linkedHasLifetime = false;
    }
}

bool AnimatorEventListener::LinkedClassAlive() const {
    if (!linkedClass) return false;
    // An object that is not an engine object gives no sign of its end and counts as alive, so
    // whoever links it must keep it alive while events can arrive.
    if (!linkedHasLifetime) return true;
    const auto life = linkedLifetime.lock();
    return life && life->alive.load(std::memory_order_acquire);
}

const tmpl::MethodTable::Method* AnimatorEventListener::Lookup(const std::string& name) {
    // Counts failed look-ups too. Failures are not cached, so a missing name is searched for and
    // logged again at each event.
    ++lookups;
    const auto* method = linkedClassType->Find(name);
    if (!method) {
        engine::Log::Info(fmt::format("Class ({0}) doesn't have the implemented method {1} or has an incorrect access level",
                                      linkedClassType->TypeName(), name),
                          this);
    }
    return method;
}

void AnimatorEventListener::CacheMethods(std::span<const std::string> methods) {
    if (methods.empty()) return;
    if (!linkedClassType) {
        engine::Log::Warning("AnimatorEventListener '" + GetName() + "' was asked to cache methods before it was linked.",
                             this);
        return;
    }
    for (const auto& name : methods) {
        if (name.empty()) continue;
        const int32_t hash = NameHash(name);
        // Repeated names, and names already resolved by an event, cost no second look-up.
        if (cachedMethods.count(hash)) continue;
        if (const auto* method = Lookup(name)) cachedMethods.emplace(hash, method);
    }
}

void AnimatorEventListener::OnAnimationEvent(const tmpl::AnimationEvent& event) {
    if (event.functionName == EventFunction) OnEvent(event.stringParameter);
}

void AnimatorEventListener::OnEvent(const std::string& methodName) {
    if (methodName.empty()) return;
    if (!linkedClassType) {
        engine::Log::Warning("AnimatorEventListener '" + GetName() + "' got the event " + methodName +
                                 " before it was linked.",
                             this);
        return;
    }

    const int32_t hash = NameHash(methodName);
    const tmpl::MethodTable::Method* method = nullptr;
    if (const auto it = cachedMethods.find(hash); it != cachedMethods.end()) {
        method = it->second;
    } else {
        method = Lookup(methodName);
        if (!method) return;
        cachedMethods.emplace(hash, method);
    }

    // Must come before the type check, which calls into the linked object and would touch freed
    // memory if it were gone.
    if (!LinkedClassAlive()) {
        engine::Log::Warning("AnimatorEventListener '" + GetName() + "': the linked object of " + methodName +
                                 " no longer exists.",
                             this);
        return;
    }
    // The cache outlives a re-link: a method cached for another type must not run on this one.
    if (!method->isStatic && !linkedClass->GetMethodTable().IsOrDerivesFrom(*method->owner)) {
        engine::Log::Error(fmt::format("Method {0} of class ({1}) can't be called on class ({2}).", method->name,
                                       method->owner->TypeName(), linkedClassType->TypeName()),
                           this);
        return;
    }
    method->invoke(*linkedClass);
}
