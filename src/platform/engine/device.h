#pragma once
// What the game can ask of the device: a unique identifier, internet reachability and the
// screen. The host sets these (the program from its configuration, tests directly).

#include <atomic>
#include <random>
#include <string>

namespace engine {

class KeyValueStore;

enum class InternetReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

struct ScreenInfo {
    int width = 1080;
    int height = 1920;
    float dpi = 420.0f;
};

class Device {
public:
    const std::string& UniqueIdentifier() const { return uniqueIdentifier_; }
    void SetUniqueIdentifier(std::string id) { uniqueIdentifier_ = std::move(id); }

    // Read by SDK code that may run on other threads.
    InternetReachability Reachability() const { return reachability_.load(std::memory_order_relaxed); }
    void SetReachability(InternetReachability r) { reachability_.store(r, std::memory_order_relaxed); }
    bool IsInternetReachable() const { return Reachability() != InternetReachability::NotReachable; }

    const ScreenInfo& Screen() const { return screen_; }
    void SetScreen(ScreenInfo screen) { screen_ = screen; }

    // The identifier of this install: a random id made on first use and kept in the device's
    // storage under kInstallIdKey. It is never a hardware id. Saves the store when it makes one.
    static std::string LoadOrCreateInstallId(KeyValueStore& store, std::mt19937_64& random);
    static constexpr const char* kInstallIdKey = "device.install_id";

private:
    std::string uniqueIdentifier_ = "00000000-0000-4000-8000-000000000000";
    std::atomic<InternetReachability> reachability_{InternetReachability::ReachableViaLocalArea};
    ScreenInfo screen_;
};

}  // namespace engine
