#pragma once
// Sits next to an animator and turns its animation events into calls of named methods on the
// object it was linked to. Names are resolved through the linked type's method table once,
// then served from a cache keyed by the name's 32-bit hash.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/object.h"
#include "platform/template/animation/animation_event.h"
#include "platform/template/animation/animator_event_listener_base.h"
#include "platform/template/animation/method_table.h"

class AnimatorEventListener : public tmpl::AnimatorEventListenerBase, public tmpl::AnimationEventReceiver {
public:
    // Instance, static, public and non-public: every method a type lists is found.
    static constexpr int BINDING_FLAGS = 60;
    // The function name the clips give to events meant for this listener.
    static constexpr const char* EventFunction = "OnEvent";

    // Links the listener to `linkedClass` and its run-time type; linking again keeps the cache.
    void Initialise(tmpl::Reflectable& linkedClass) override;
    // Resolves and caches names ahead of the first event; empty names are skipped.
    void CacheMethods(std::span<const std::string> methods) override;
    void CacheMethods(std::initializer_list<std::string> methods) {
        CacheMethods(std::span<const std::string>(methods.begin(), methods.size()));
    }

    // The 32-bit hash names are cached by (FNV-1a of the name's bytes).
    static int32_t NameHash(std::string_view name);

    size_t CachedCount() const { return cachedMethods.size(); }
    // Look-ups in a method table so far; a cached name costs none.
    int LookupCount() const { return lookups; }

private:
    void OnAnimationEvent(const tmpl::AnimationEvent& event) override;
    // The animation event's entry point.
    void OnEvent(const std::string& methodName);

    const tmpl::MethodTable::Method* Lookup(const std::string& name);
    bool LinkedClassAlive() const;

    tmpl::Reflectable* linkedClass = nullptr;
    const tmpl::MethodTable* linkedClassType = nullptr;
    // When the linked object is an engine object, to tell that it still exists.
    std::weak_ptr<engine::Lifetime> linkedLifetime;
    bool linkedHasLifetime = false;
    std::unordered_map<int32_t, const tmpl::MethodTable::Method*> cachedMethods;
    int lookups = 0;
};
