#include "startup/game_scene.h"

#include <string>

#include "platform/engine/scene_object.h"
#include "platform/engine/ui/canvas.h"

GameScene GameScene::Build(engine::Engine& engine) {
    GameScene scene;

    engine::SceneObject& cover = engine.CreateObject("LoadingView");
    cover.SetActive(false);
    cover.AddComponent<engine::Canvas>();
    scene.loadingView = engine::Ref<LoadingView>(cover.AddComponent<LoadingView>());

    // Inactive while its reference is set, as a scene loader sets fields before the object
    // wakes: the start-up needs the cover.
    engine::SceneObject& flow = engine.CreateObject("GameFlow");
    flow.SetActive(false);
    GameFlow& gameFlow = flow.AddComponent<GameFlow>();
    gameFlow.loadingView = scene.loadingView;
    scene.gameFlow = engine::Ref<GameFlow>(gameFlow);
    flow.SetActive(true);
    return scene;
}

void GameScene::Register(engine::Engine& engine) {
    engine.RegisterScene(std::string(kName), [](engine::Engine& e) { Build(e); });
}
