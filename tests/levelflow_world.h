#pragma once
// Gameplay-like worlds for the level flow tests: the persistent keeper (progress record and ad
// hooks) and a "GamePlay" scene laid out as the levels are (GameManager, LevelManager with its
// level roots and spawns, the panels, the dialogue box, the coin texts, a villain).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "antagonists/BearController.h"
#include "engine/prefs_store.h"
#include "fixture.h"
#include "levelflow/Dialouges.h"
#include "levelflow/GameManager.h"
#include "levelflow/LevelManager.h"
#include "levelflow/Preferences.h"
#include "levelflow/ScoreScript.h"
#include "monetization/MainGameManager.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/ui.h"

namespace dh::test {

// A memory store that remembers every write in order and counts commits. Like the device's store,
// a commit with nothing changed since the last one does nothing (the engine asks for one at the
// end of every frame), so it is neither recorded nor counted.
class RecordingPrefStore final : public PrefStore {
public:
    int32_t GetInt(const std::string& key, int32_t fallback = 0) const override {
        return inner_.GetInt(key, fallback);
    }
    std::optional<int32_t> Find(const std::string& key) const override { return inner_.Find(key); }
    bool HasKey(const std::string& key) const override { return inner_.HasKey(key); }
    void SetInt(const std::string& key, int32_t value) override {
        writes.push_back(key);
        inner_.SetInt(key, value);
        changed_ = true;
    }
    void DeleteAll() override {
        writes.push_back("<erase>");
        inner_.DeleteAll();
        changed_ = true;
    }
    void Commit() override {
        if (!changed_) return;
        writes.push_back("<commit>");
        ++commits;
        changed_ = false;
    }
    std::vector<std::string> Keys() const override { return inner_.Keys(); }

    std::vector<std::string> writes;
    int commits = 0;

private:
    MemoryPrefStore inner_;
    bool changed_ = false;
};

// Reads a declared field through the class table, private ones included.
template <class T>
T FieldOf(const Component& c, const std::string& name) {
    const FieldInfo* f = c.classInfo().Find(name);
    if (!f) throw std::logic_error(c.className() + " has no field " + name);
    return f->get(&c).template get<T>();
}

// Installs a recording store in `e` with the given keys already written (as a player left it).
inline RecordingPrefStore& UseStore(Engine& e,
                                    const std::vector<std::pair<std::string, int32_t>>& keys = {}) {
    auto store = std::make_unique<RecordingPrefStore>();
    RecordingPrefStore& ref = *store;
    for (const auto& [k, v] : keys) ref.SetInt(k, v);
    ref.Commit();
    ref.writes.clear();
    ref.commits = 0;
    e.SetPrefs(std::move(store));
    return ref;
}

// The persistent objects: the progress record and the ad hooks, kept across loads.
struct Keeper {
    Preferences* record = nullptr;
    MainGameManager* ads = nullptr;
};

inline Keeper AddKeeper(GameObject& o) {
    Keeper k;
    k.record = &o.AddComponent<Preferences>();
    k.ads = &o.AddComponent<MainGameManager>();
    return k;
}

// Handles to the parts of one gameplay scene.
struct Gameplay {
    GameManager* gm = nullptr;
    LevelManager* lm = nullptr;
    Dialouges* dialogue = nullptr;
    ScoreScript* coins = nullptr;
    BearController* bear = nullptr;
    GameObject* player = nullptr;
    GameObject* playerInput = nullptr;
    GameObject* canvas = nullptr;
    GameObject* pnGamePlay = nullptr;
    GameObject* pnPause = nullptr;
    GameObject* pnGameOver = nullptr;
    GameObject* pnLevelComplete = nullptr;
    GameObject* nextButton = nullptr;
    GameObject* levelCompPart = nullptr;
    GameObject* gameCompPart = nullptr;
    GameObject* cutScene = nullptr;
    GameObject* skip = nullptr;
    GameObject* particle = nullptr;
    Image* fade = nullptr;
    GameObject* music = nullptr;
    std::vector<GameObject*> roots;   // level roots, level L at L - 1
    std::vector<GameObject*> spawns;  // spawn markers, level L at L - 1
    std::vector<Text*> texts;         // textScore to textScore3
    GameObject* box = nullptr;
    GameObject* text1 = nullptr;
    GameObject* text2 = nullptr;
    GameObject* text3 = nullptr;
    GameObject* cage = nullptr;
    GameObject* fridge = nullptr;
    GameObject* revivePanel = nullptr;
};

inline Vec3 SpawnPosition(int level) {
    return {float(level) * 10.0f, 0.0f, -float(level)};
}
inline Quat SpawnRotation(int level) {
    return QuatFromEulerDegrees({0.0f, float(level) * 20.0f, 0.0f});
}

inline GameObject& Child(GameObject& parent, const std::string& name, bool active = true) {
    GameObject& o = parent.CreateChild(name);
    o.SetActive(active);
    return o;
}

// Lays out a gameplay scene under `root` (live or staged). Level roots start inactive; the hint
// of level 1 has two stages, both off. `levels` is the number of levels.
inline Gameplay BuildGameplay(GameObject& root, int levels = 15) {
    Gameplay g;
    GameObject& player = Child(root, "Player");
    player.SetTag("Player");
    g.player = &player;
    g.playerInput = &Child(root, "PlayerInput");
    g.canvas = &Child(root, "Canvas");
    g.pnGamePlay = &Child(*g.canvas, "pnGamePlay");
    g.pnPause = &Child(*g.canvas, "pnPause", false);
    g.pnGameOver = &Child(*g.canvas, "pnGameOver", false);
    g.pnLevelComplete = &Child(*g.canvas, "pnLevelComplete", false);
    g.nextButton = &Child(*g.pnLevelComplete, "nextButton");
    g.levelCompPart = &Child(*g.pnLevelComplete, "levelComp");
    g.gameCompPart = &Child(*g.pnLevelComplete, "GameComp", false);
    g.cutScene = &Child(root, "CutSceneEnvi", false);
    g.skip = &Child(root, "Skip", false);
    g.particle = &Child(root, "Particle", false);
    GameObject& fade = Child(root, "FadeIn", false);
    g.fade = &fade.AddComponent<Image>();
    g.music = &Child(root, "Music");

    GameObject& levelsObj = Child(root, "Levels");
    GameObject& spawnsObj = Child(root, "Spawns");
    for (int l = 1; l <= levels; ++l) {
        g.roots.push_back(&Child(levelsObj, "Level" + std::to_string(l), false));
        GameObject& s = Child(spawnsObj, "Spawn" + std::to_string(l));
        s.transform().SetPosition(SpawnPosition(l));
        s.transform().SetRotation(SpawnRotation(l));
        g.spawns.push_back(&s);
    }
    GameObject& hint1 = Child(*g.roots[0], "FootSteps_Level1");
    Child(hint1, "stage0", false);
    Child(hint1, "stage1", false);

    GameObject& dialogueObj = Child(root, "Dialogue");
    g.box = &Child(dialogueObj, "DialougeBox", false);
    g.text1 = &Child(*g.box, "Dialouge1Text", false);
    g.text2 = &Child(*g.box, "Dialouge2Text", false);
    g.text3 = &Child(*g.box, "Dialouge3Text", false);
    g.dialogue = &dialogueObj.AddComponent<Dialouges>();
    g.dialogue->DialougeBox = g.box;
    g.dialogue->Dialouge1Text = g.text1;
    g.dialogue->Dialouge2Text = g.text2;
    g.dialogue->Dialouge3Text = g.text3;
    g.dialogue->BtnClickClip = {"click"};

    GameObject& coinsObj = Child(*g.canvas, "Coins");
    g.coins = &coinsObj.AddComponent<ScoreScript>();
    for (int i = 0; i < 4; ++i)
        g.texts.push_back(&Child(coinsObj, "textScore" + std::to_string(i)).AddComponent<Text>());
    g.coins->textScore = g.texts[0];
    g.coins->textScore1 = g.texts[1];
    g.coins->textScore2 = g.texts[2];
    g.coins->textScore3 = g.texts[3];

    GameObject& bearObj = Child(root, "Villain");
    // The villain takes its agent and animator from its own object at its first phase.
    bearObj.AddComponent<NavMeshAgent>();
    bearObj.AddComponent<Animator>().parameters = {{"walk"}, {"run"}, {"Attack", AnimParamKind::Trigger}};
    g.bear = &bearObj.AddComponent<BearController>();
    g.cage = &Child(bearObj, "CagePlayer", false);
    g.fridge = &Child(bearObj, "Fridge");
    g.revivePanel = &Child(*g.canvas, "RevieThePlayerPanel", false);
    g.bear->CagePlayer = g.cage;
    g.bear->Fridge = g.fridge;
    g.bear->ScarySound = &Child(bearObj, "ScarySound", false);
    g.bear->RevieThePlayerPanel = g.revivePanel;
    g.bear->PlayerController = g.playerInput;
    g.bear->AttackCamera = &Child(bearObj, "AttackCamera", false);
    g.bear->HornSound = &Child(bearObj, "HornSound");

    GameObject& lmObj = Child(root, "LevelManager");
    g.lm = &lmObj.AddComponent<LevelManager>();
    for (GameObject* r : g.roots) g.lm->Levels.items().push_back(r);
    for (GameObject* s : g.spawns) g.lm->playerSpawns.items().push_back(s);
    g.lm->Player = &player;
    g.lm->respawnPlayer = true;

    // Created after the set-up on purpose: the execution order, not the scene order, must put the
    // run controller's second phase first.
    GameObject& gmObj = Child(root, "GameManager");
    g.gm = &gmObj.AddComponent<GameManager>();
    GameManager& gm = *g.gm;
    gm.pnLevelComplete = g.pnLevelComplete;
    gm.pnGamePlay = g.pnGamePlay;
    gm.pnGameOver = g.pnGameOver;
    gm.pnPause = g.pnPause;
    gm.nextButton = g.nextButton;
    gm.BtnClickClip = {"click"};
    gm.levelComp = g.levelCompPart;
    gm.GameComp = g.gameCompPart;
    gm.PlayerObject = &player;
    gm.PlayerController = g.playerInput;
    gm.GamePlayCanvas = g.canvas;
    gm.CutSceneEnvi = g.cutScene;
    gm.Skip = g.skip;
    gm.Particle = g.particle;
    gm.FadeIn = g.fade;
    gm.Music = g.music;
    gm.FootSteps_Level1 = &hint1;
    return g;
}

// A live world: the keeper, then a gameplay scene for stored level `level`; nothing has started
// until the first frame.
struct LevelWorld {
    World w;
    RecordingPrefStore* store = nullptr;
    Keeper keeper;
    Gameplay g;

    explicit LevelWorld(int32_t level, std::vector<std::pair<std::string, int32_t>> keys = {},
                        int levels = 15) {
        keys.insert(keys.begin(), {prefkeys::kLevel, level});
        store = &UseStore(w.engine(), keys);
        keeper = AddKeeper(w.Object("Keeper"));
        g = BuildGameplay(w.Object("GamePlay"), levels);
    }
    Engine& engine() { return w.engine(); }
    double timeScale() { return w->time().timeScale; }
    int32_t pref(const std::string& key, int32_t fallback = 0) { return w->prefs().GetInt(key, fallback); }
    bool flag(const char* name) { return FieldOf<bool>(*g.gm, name); }
    void Call(Component& c, const char* op) { ASSERT_TRUE(w->CallOperation(c, op)) << op; }
};

// Scene names as registered in tests: each records that it was loaded and holds one object.
inline void RegisterMarkerScene(Engine& e, const std::string& name) {
    e.RegisterScene(name, [name](Engine& eng, StagedScene& s) {
        s.roots.push_back(std::make_unique<GameObject>(eng, name));
    });
}

}  // namespace dh::test
