/*
 * Lays out the world in code: objects are created under a switched-off root, their components are
 * linked through fields, and the root is then switched on, initialised and loaded. The helpers in
 * the unnamed namespace each make one kind of object, and Build joins them, handing the fishing
 * places, the site, the helpers and the fish storage to one SceneHelperWork. The SceneWorld it
 * returns holds references to what was built, which Reload uses to unload and load the same
 * objects again. RegisterEnemies is not called by Build, so the caller has to run it before a
 * spawn point needs its skeleton.
 */
#include "gamesim/world/scene_world.h"

#include <cmath>
#include <memory>
#include <string>

#include "gamesim/world/scene_skeleton_brain.h"
#include "gameplay/animator_event_listener.h"
#include "gameplay/building_state.h"
#include "gameplay/fishing_state.h"
#include "gameplay/horizontal_storage_canvas.h"
#include "gameplay/skeleton_enemy_behavior.h"
#include "gameplay/waiting_state.h"
#include "ads/core/collapsible_banner_trigger.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text_label.h"
#include "platform/template/audio/audio_clip.h"
#include "platform/template/characters/enemy_catalogue.h"
#include "platform/template/ui/simple_resource_indicator.h"
#include "platform/template/world/construction_point.h"
#include "platform/template/world/fishing_place.h"
#include "platform/template/world/physics_layers.h"

namespace gamesim {

using engine::Vector3;
using tmpl::CurrencyType;

namespace {

struct SpawnPointLayout {
    const char* name;
    Vector3 position;
};
// Two within reach of the camp, where the player starts; one up the road past the trigger.
constexpr SpawnPointLayout kSpawnPoints[] = {
    {"Skeleton Spawn Camp East", {5.0f, 0.0f, 5.0f}},
    {"Skeleton Spawn Camp West", {-6.0f, 0.0f, 3.0f}},
    {"Skeleton Spawn Road", {3.0f, 0.0f, 24.0f}},
};
constexpr Vector3 kChestAt{2.0f, 0.0f, -4.0f};
constexpr Vector3 kFishingPlaces[] = {{-9.0f, 0.0f, -6.0f}, {9.0f, 0.0f, -7.0f}};
constexpr Vector3 kBuildingSite{0.0f, 0.0f, -9.0f};
constexpr Vector3 kBuildingFootprint{4.0f, 3.0f, 4.0f};
constexpr Vector3 kHelpers[] = {{-2.0f, 0.0f, -3.0f}, {2.0f, 0.0f, -3.0f}};
constexpr Vector3 kFishStorage{-4.0f, 0.0f, -3.0f};
constexpr Vector3 kMaterialStorage{4.0f, 0.0f, -3.0f};
// Added to the storage's y, so the canvas of a storage at (-4, 0, -3) sits at (-4, 2.5, -3).
constexpr float kStorageCanvasHeight = 2.5f;
// The same number as in the first Storage Capacity stage's text, "40 per storage", but written
// separately: change both together.
constexpr int kStorageCapacity = 40;
// Across the road: the player walking from the camp to z = 20 passes through it.
constexpr Vector3 kBannerTriggerAt{0.0f, 0.0f, 10.0f};
// Full lengths, halved by Trigger::Contains. Around z = 10 a depth of 6 reaches from z = 7 to z =
// 13, and a width of 8 from x = -4 to x = 4.
constexpr Vector3 kBannerTriggerSize{8.0f, 4.0f, 6.0f};

// Callers pass the object's whole position, not an offset from the parent: a spawn point's stand
// is given the same coordinates as the point itself.
engine::SceneObject& Child(engine::Engine& engine, const std::string& name, engine::SceneObject& parent, Vector3 at) {
    engine::SceneObject& object = engine.CreateObject(name, &parent);
    object.GetTransform().position = at;
    return object;
}

// Passed by address as the storage canvas's resourceIndicatorTemplate. A plain function carries no
// state, so everything an indicator needs has to be added to the root it is given.
void ResourceIndicator(engine::SceneObject& root) {
    root.AddComponent<engine::Image>();
    root.AddComponent<engine::TextLabel>();
    root.AddComponent<tmpl::SimpleResourceIndicator>();
}

// Makes the storage's object with its canvas as a child, and under the canvas two separate
// objects: the container for the indicators and the badge for an empty storage. The returned
// reference is to a component on the new object, so the caller does not own it. Call it while the
// world is still switched off, so that the links are in place before anything wakes.
SceneStorage& Storage(engine::Engine& engine, engine::SceneObject& world, const std::string& name, Vector3 at,
                      tmpl::ResourcesList contents) {
    engine::SceneObject& object = Child(engine, name, world, at);
    object.SetLayer(tmpl::PhysicsLayers::Interactable);
    engine::SceneObject& canvasObject = Child(engine, name + " Canvas", object, at + Vector3(0.0f, kStorageCanvasHeight, 0.0f));
    canvasObject.AddComponent<engine::Canvas>().worldSpace = true;
    engine::SceneObject& row = Child(engine, "Indicators", canvasObject, canvasObject.GetTransform().position);
    engine::SceneObject& badge = Child(engine, "Empty Storage", canvasObject, canvasObject.GetTransform().position);
    auto& canvas = canvasObject.AddComponent<HorizontalStorageCanvas>();
    canvas.resourceIndicatorTemplate = &ResourceIndicator;
    canvas.indicatorsContainer = engine::Ref<engine::SceneObject>(row);
    canvas.emptyStorageIndicator = engine::Ref<engine::SceneObject>(badge);
    canvas.emptyStorageText = engine::Ref<engine::TextLabel>(badge.AddComponent<engine::TextLabel>());

    auto& storage = object.AddComponent<SceneStorage>();
    storage.canvas = engine::Ref<HorizontalStorageCanvas>(canvas);
    storage.capacity = kStorageCapacity;
    storage.contents = std::move(contents);
    return storage;
}

// The number only goes into the object's name. The state machine takes ownership of the three
// states, and each of them is given the helper it acts for; registering them here, before the
// world wakes, means all three are there when the helper starts.
tmpl::HelperBehavior& Helper(engine::Engine& engine, engine::SceneObject& world, int number, Vector3 at) {
    engine::SceneObject& object = Child(engine, "Helper " + std::to_string(number), world, at);
    object.SetLayer(tmpl::PhysicsLayers::Character);
    auto& helper = object.AddComponent<tmpl::HelperBehavior>();
    auto& machine = helper.GetStateMachine();
    machine.RegisterState(tmpl::HelperStateType::Fishing, std::make_unique<FishingState>(helper));
    machine.RegisterState(tmpl::HelperStateType::Building, std::make_unique<BuildingState>(helper));
    machine.RegisterState(tmpl::HelperStateType::Idle, std::make_unique<WaitingState>(helper));
    return helper;
}

}  // namespace

// Compares the distance from the box's centre with half its size on each axis. The object's
// rotation is not applied, so the box always lies along the world axes. With a zero box centre,
// the banner trigger at z = 10 with depth 6 contains z = 7, since |7 - 10| = 3 equals the half
// depth, but not z = 6.9.
bool SceneWorld::Trigger::Contains(Vector3 point) const {
    if (!volume) return false;
    const Vector3 half = box.size * 0.5f;
    const Vector3 d = point - (volume->GetTransform().position + box.center);
    return std::abs(d.x) <= half.x && std::abs(d.y) <= half.y && std::abs(d.z) <= half.z;
}

void SceneWorld::RegisterEnemies() {
    tmpl::EnemyCatalogue::Get().Register(
        tmpl::EnemyType::Skeleton,
        [](engine::SceneObject& root) {
            // Runs on a root it is handed and does not create one. The spawn points ask for the
            // same EnemyType::Skeleton, so the key here and the enemyType set in Build must stay
            // equal.
            root.SetLayer(tmpl::PhysicsLayers::Enemy);
            root.AddComponent<tmpl::Animator>();
            root.AddComponent<SkeletonEnemyBehavior>();
            root.AddComponent<SceneSkeletonBrain>();
        },
        "Skeleton");
}

SceneWorld SceneWorld::Build(engine::Engine& engine) {
    SceneWorld built;
    // Laid out switched off with every field set, as a scene holds it; it wakes at the end.
    engine::SceneObject& root = engine.CreateObject("World");
    root.SetActive(false);
    built.world = engine::Ref<tmpl::WorldBehavior>(root.AddComponent<tmpl::WorldBehavior>());

    for (const auto& layout : kSpawnPoints) {
        engine::SceneObject& object = Child(engine, layout.name, root, layout.position);
        engine::SceneObject& stand = Child(engine, std::string(layout.name) + " Stand", object, layout.position);
        // Risen skeletons face the camp.
        const Vector3 toCamp = engine::Normalized(Vector3(-layout.position.x, 0.0f, -layout.position.z));
        // Only x and z count, so the stand turns without tilting. The road point at (3, 0, 24)
        // gets a direction of about (-0.12, 0, -0.99). A point laid at the origin has no direction
        // to turn to and keeps its default rotation.
        if (toCamp != Vector3(0.0f)) stand.GetTransform().rotation = engine::LookRotation(toCamp);
        auto& point = object.AddComponent<EnemySpawnPoint>();
        point.enemyType = tmpl::EnemyType::Skeleton;
        point.spawnPoint = engine::Ref<engine::SceneObject>(stand);
        point.spawnSound = tmpl::MakeAudioClip("SkeletonRise");
        built.spawnPoints.emplace_back(point);
    }

    engine::SceneObject& chestObject = Child(engine, "Chest", root, kChestAt);
    chestObject.SetLayer(tmpl::PhysicsLayers::Interactable);
    auto& chestAnimator = chestObject.AddComponent<tmpl::Animator>();
    chestObject.AddComponent<AnimatorEventListener>();
    built.chest = engine::Ref<tmpl::Chest>(chestObject.AddComponent<tmpl::Chest>());
    // The opening clip's event plays the chest's particles through its animator event listener.
    tmpl::Chest::OnChestUnlocked().Subscribe(engine::Event<tmpl::Chest&>::Handler::FromCallable(
        &chestObject, [animator = engine::Ref<tmpl::Animator>(chestAnimator)](tmpl::Chest&) {
            // The event belongs to the Chest class, not to this chest, and the handler does not
            // look at which chest was unlocked, so it relies on the world having just one. The
            // reference is checked because the animator may be gone when the event is raised.
            if (animator) animator->RaiseEvent({AnimatorEventListener::EventFunction, "PlayChestOpenParticle", 0});
        }));

    // Kept aside until SceneHelperWork exists further down, since the places must be added to it
    // after the building site.
    std::vector<tmpl::FishingPlace*> places;
    int placeNumber = 0;
    for (const Vector3& at : kFishingPlaces) {
        places.push_back(&Child(engine, "Fishing Place " + std::to_string(++placeNumber), root, at)
                              .AddComponent<tmpl::FishingPlace>());
    }
    auto& site = Child(engine, "Building Site", root, kBuildingSite).AddComponent<tmpl::ConstructionPoint>();
    site.boxCollider.size = kBuildingFootprint;

    auto& fishStorage = Storage(engine, root, "Fish Storage", kFishStorage, {});
    auto& materialStorage =
        Storage(engine, root, "Material Storage", kMaterialStorage, {{CurrencyType::Wood, 12}, {CurrencyType::Stone, 6}});
    // Fish first, materials second; code that picks a storage by index depends on this order.
    built.storages = {engine::Ref<SceneStorage>(fishStorage), engine::Ref<SceneStorage>(materialStorage)};

    int helperNumber = 0;
    for (const Vector3& at : kHelpers) built.helpers.emplace_back(Helper(engine, root, ++helperNumber, at));

    auto& work = root.AddComponent<SceneHelperWork>();
    work.helpers = built.helpers;
    // Only the fish storage is linked to the helpers' work; the material storage keeps the wood
    // and stone it was built with as far as this link goes.
    work.storage = engine::Ref<SceneStorage>(fishStorage);
    // The building first: the first helper to look for work raises it.
    work.AddConstructionPoint(site);
    for (tmpl::FishingPlace* place : places) work.AddFishingPlace(*place);
    built.work = engine::Ref<SceneHelperWork>(work);

    engine::SceneObject& triggerObject = Child(engine, "Collapsible Banner Trigger", root, kBannerTriggerAt);
    auto& volume = triggerObject.AddComponent<engine::TriggerVolume>();
    triggerObject.AddComponent<CollapsibleBannerTrigger>().volume = engine::Ref<engine::TriggerVolume>(volume);
    Trigger trigger;
    trigger.volume = engine::Ref<engine::TriggerVolume>(volume);
    // The size is kept in the Trigger, not in the volume, so whoever moves a character needs this
    // entry to work out when to report entering or leaving.
    trigger.box.size = kBannerTriggerSize;
    built.triggers.push_back(trigger);

    // From here the order matters: the components wake with their fields set, then the world is
    // initialised and loaded, and only then do the spawn points open. The false lets them grow in,
    // where Reload passes true to show them at once.
    root.SetActive(true);
    built.world->Init();
    built.world->Load();
    for (const auto& point : built.spawnPoints) point->OnGroundOpen(false);
    return built;
}

// Init is not repeated, as the objects and their links are still those from Build. Does nothing on
// a SceneWorld that was never built or whose world is gone, and skips spawn points that have gone
// since.
void SceneWorld::Reload() {
    if (!world) return;
    world->Unload();
    world->Load();
    for (const auto& point : spawnPoints) {
        if (point) point->OnGroundOpen(true);
    }
}

}  // namespace gamesim
