// The loading screen.

#include "levelflow/LoadingScene.h"

#include "monetization/MainGameManager.h"
#include "platform/engine.h"

namespace dh {

DH_COMPONENT(LoadingScene) {
    c.Routine("LoadYourAsyncScene", &LoadingScene::LoadYourAsyncScene);
}

void LoadingScene::Start() {
    engine().time().timeScale = 1.0;
    StartRoutine("LoadYourAsyncScene");
    MainGameManager::instance->LoadingStart();
}

Routine LoadingScene::LoadYourAsyncScene() {
    const std::shared_ptr<AsyncLoad> load = engine().LoadSceneAsync("GamePlay");
    // A load that fails is not retried: the loading screen simply stays.
    while (!load->isDone && !load->failed) co_await NextFrame();
}

}  // namespace dh
