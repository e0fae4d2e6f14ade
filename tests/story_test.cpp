// Story zones, their scripted sequences and the level countdown, in gameplay worlds laid out as
// the levels are: a story zone under its level's particle light, the cut-scene rig with its own
// camera, the player rig with the main camera, the level's effects, the countdown object.

#include <map>
#include <string>
#include <vector>

#include "interaction/InteractionObjects.h"
#include "engine/scene_loader.h"
#include "interaction/triggerEnterning.h"
#include "levelflow/Timers.h"
#include "levelflow/levelComp.h"
#include "levelflow_world.h"
#include "platform/animator.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace dh {
namespace {

using test::LevelWorld;

// Fifty frames a second, so a check 0.1 s before or after an expected change stands five frames
// clear of it, and a step that lands a frame or two late does not fail the test.
constexpr double kDt = 0.02;
// The sentinels differ from every value the tests expect the story to write (run speeds 5 and 1,
// chase range 30), so finding them intact later proves that the villain's tuning was left alone.
constexpr float kSentinelSpeed = 2.0f;
constexpr float kSentinelRange = 7.0f;

// One level's story rig, every field of the zone filled with an object named after the field.
struct Story {
    triggerEnterning* zone = nullptr;
    ParticleEffect* lightFx = nullptr;
    Camera* mainCamera = nullptr;
    Camera* cutCamera = nullptr;
    Collider* playerBody = nullptr;
    GameObject* finish = nullptr;
    GameObject* levelMusic = nullptr;
    // Keyed by the object's own name, which is also the string used in the moment tables below.
    // The pointers belong to the world, so a Story is usable only as long as its LevelWorld.
    std::map<std::string, GameObject*> objects;
    GameObject& operator[](const std::string& name) {
        auto it = objects.find(name);
        // A misspelt name in a test table throws here. The map's own operator[] would quietly
        // insert a null pointer and fail later, away from the cause.
        if (it == objects.end()) throw std::logic_error("no story object " + name);
        return *it->second;
    }
};

// The zone is centred 30 m ahead of the spawn and the finish 60 m ahead. With volumes 6 m and 4 m
// deep they cover 27 to 33 m and 58 to 62 m, so standing in one never touches the other or the
// spawn.
Vec3 ZonePosition(int level) {
    return test::SpawnPosition(level) + Vec3{0.0f, 0.0f, 30.0f};
}
Vec3 FinishPosition(int level) {
    return test::SpawnPosition(level) + Vec3{0.0f, 0.0f, 60.0f};
}

// Builds a hint whose stages are child objects with just `current` switched on, and hands it to
// the GameManager field of that level. Tests then read the stage back with Stage to see whether
// the game advanced it.
GameObject& Hint(LevelWorld& lw, int level, int stages, int current) {
    GameObject& hint = test::Child(*lw.g.roots[level - 1], "FootSteps_Level" + std::to_string(level));
    for (int i = 0; i < stages; ++i) test::Child(hint, "stage" + std::to_string(i), i == current);
    // Indexed by level number, with slot 0 unused. A null slot means that no field is hooked up
    // for that level: the hint object is still built, but the GameManager is not told of it.
    Ref<GameObject>* fields[] = {nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 &lw.g.gm->FootSteps_Level5,
                                 nullptr,
                                 &lw.g.gm->FootSteps_Level7,
                                 &lw.g.gm->FootSteps_Level8,
                                 &lw.g.gm->FootSteps_Level9,
                                 &lw.g.gm->FootSteps_Level10};
    // The range test has to come first: the table ends at level 10, and levels 11 and up would
    // read past it.
    if (level < 11 && fields[level]) *fields[level] = &hint;
    return hint;
}

// Gives the index of the one active stage, -1 when none is on and -2 when several are. An advance
// that switches the next stage on but forgets the previous one therefore fails instead of passing
// as the first match. It reads each child's own switch, so an inactive parent does not matter.
int Stage(GameObject& hint) {
    int on = -1;
    for (int i = 0; i < hint.childCount(); ++i)
        if (hint.child(i).activeSelf()) {
            if (on != -1) return -2;  // two stages at once
            on = i;
        }
    return on;
}

// `underLight`: the zone sits under SpecificLightLevel10, so the end of the cut scene hides it
// before the player comes back.
Story BuildStory(LevelWorld& lw, int level, float cutScene, bool after, bool before, bool underLight = true) {
    Story s;
    GameObject& root = *lw.g.roots[level - 1];
    // Creates an object and records it under its name in one step, so that the tables can look it
    // up. It captures the local Story by reference; the recorded pointers stay good when the Story
    // is returned, because they point at world objects and not into the Story.
    auto add = [&](GameObject& parent, const std::string& name, bool on) -> GameObject& {
        GameObject& o = test::Child(parent, name, on);
        s.objects[name] = &o;
        return o;
    };

    // The main camera hangs under the player, so hiding the player takes the camera away with it.
    // That is why a level that ends without giving the player back is expected to have no active
    // camera at all.
    GameObject& cameraObj = test::Child(*lw.g.player, "MainCamera");
    cameraObj.SetTag("MainCamera");
    s.mainCamera = &cameraObj.AddComponent<Camera>();
    auto& body = lw.g.player->AddComponent<CapsuleCollider>();
    body.isKinematic = true;
    s.playerBody = &body;

    // The rig starts switched off and carries its own camera, so switching this single object on
    // or off also switches the cut-scene view.
    GameObject& rig = add(root, "cutscene", false);
    s.cutCamera = &test::Child(rig, "CutCamera").AddComponent<Camera>();
    s.cutCamera->depth = 10.0f;
    // The two figures start in opposite states because level 10 swaps them during its cut scene:
    // the first goes from off to on and the second from on to off, and both halves of the swap can
    // be seen.
    add(rig, "Level10CutSceneClown", false);
    add(rig, "Level10CutSceneClown1", true);

    s.levelMusic = &add(root, "LevelMusic", true);
    auto& track = s.levelMusic->AddComponent<AudioSource>();
    track.clip = {"level-track"};
    track.loop = true;
    // The track starts by itself when its object is active, so the audio events show whether the
    // music object was already off before the source got to start. Level 6's opening relies on
    // this.
    track.playOnAwake = true;

    GameObject& light = add(root, "SpecificLightLevel10", true);
    s.lightFx = &light.AddComponent<ParticleEffect>();
    // A child effect below the light, as stopping an effect is meant to reach its children too.
    test::Child(light, "Sparks").AddComponent<ParticleEffect>();
    // The parent decides what happens after the cut scene. Under the light, the zone goes inactive
    // together with it; directly under the root it stays active and can take the player in again.
    GameObject& zoneObj = test::Child(underLight ? light : root, "StoryZone");
    zoneObj.SetLayer(kIgnoreRaycastLayer);
    zoneObj.transform().SetPosition(ZonePosition(level));
    auto& volume = zoneObj.AddComponent<BoxCollider>();
    volume.isTrigger = true;
    volume.size = {6.0f, 4.0f, 6.0f};

    // These start on and the next group starts off, in each case the opposite of what the levels
    // that use them are expected to do. A step that never runs therefore leaves a visible
    // difference.
    for (const char* on :
         {"Van", "GirlCageLevel10", "Level6Canvs", "Level11SmokeGrenadeOfff", "Level12VanFrontDoor1"})
        add(root, on, true);
    for (const char* off : {"Level10TyreLeakgeeffect", "Level11SmokeEffect", "Level12VanFrontDoor2",
                            "Level12Timer", "Level13SprayEffect", "Level13ClownSmokeEffect",
                            "Level14ClownSmokeEffect", "Level9GirlCageOpen", "Level8WaterFalling", "HornRod"})
        add(root, off, false);
    // The story only switches these objects on and off. The effect component on each lets a test
    // check that activation really starts the particles.
    for (const char* fx : {"Level10TyreLeakgeeffect", "Level11SmokeEffect", "Level13SprayEffect",
                           "Level13ClownSmokeEffect", "Level14ClownSmokeEffect", "Level8WaterFalling"})
        s[fx].AddComponent<ParticleEffect>();
    GameObject& van1 = add(root, "Van1", false);
    // Set 40 m to the side of the spawn, away from the line of zone and finish, so that a player
    // found at exactly this place can only have been moved there by the level 5 sequence.
    add(van1, "PlayerPositionInvan", true)
        .transform()
        .SetPosition(test::SpawnPosition(level) + Vec3{-40, 0, 0});
    // The finish volume is a child of this inactive point, so the level cannot be completed by
    // walking there until the story switches the point on.
    GameObject& point = add(root, "LevelCompleteSpecificPoint", false);
    s.finish = &test::Child(point, "Finish");
    s.finish->transform().SetPosition(FinishPosition(level));
    auto& finishVolume = s.finish->AddComponent<BoxCollider>();
    finishVolume.isTrigger = true;
    finishVolume.size = {4.0f, 4.0f, 4.0f};
    s.finish->AddComponent<levelComp>();
    s.objects["PickupButton"] = &test::Child(*lw.g.canvas, "PickupButton", false);

    triggerEnterning& z = zoneObj.AddComponent<triggerEnterning>();
    s.zone = &z;
    // The fields are filled before the first frame runs, which matters because level 6 starts its
    // opening from the zone in that frame, without waiting for anybody to enter.
    z.cutscene = &s["cutscene"];
    z.Player = lw.g.player;
    z.PlayerInput = lw.g.playerInput;
    z.IsAfterCutSceneLevel = after;
    z.IsBeforeCutSceneLevel = before;
    z.Clown = &lw.g.bear->gameObject();  // the villain's own figure, as the levels use it
    z.FadeIn = lw.g.fade;
    z.Van = &s["Van"];
    z.Van1 = &van1;
    z.GirlCageLevel10 = &s["GirlCageLevel10"];
    z.SpecificLightLevel10 = &light;
    z.Level6Canvs = &s["Level6Canvs"];
    // Length of the cut scene in seconds, counted from its start and not from the entry. The fade
    // before it takes the story to about 5.2 s, so a length of 3 hands control back at about 8.2
    // s.
    z.waitforCompleteScene = cutScene;
    z.Level10TyreLeakgeeffect = &s["Level10TyreLeakgeeffect"];
    z.Level11SmokeEffect = &s["Level11SmokeEffect"];
    z.Level11SmokeGrenadeOfff = &s["Level11SmokeGrenadeOfff"];
    z.Level12VanFrontDoor1 = &s["Level12VanFrontDoor1"];
    z.Level12VanFrontDoor2 = &s["Level12VanFrontDoor2"];
    z.Level12Timer = &s["Level12Timer"];
    z.Level13SprayEffect = &s["Level13SprayEffect"];
    z.Level13ClownSmokeEffect = &s["Level13ClownSmokeEffect"];
    z.Level14ClownSmokeEffect = &s["Level14ClownSmokeEffect"];
    z.LevelCompleteSpecificPoint = &point;
    z.Level9GirlCageOpen = &s["Level9GirlCageOpen"];
    z.PickupButton = &s["PickupButton"];
    z.Music = s.levelMusic;
    z.Level10CutSceneClown = &s["Level10CutSceneClown"];
    z.Level10CutSceneClown1 = &s["Level10CutSceneClown1"];
    z.Level8WaterFalling = &s["Level8WaterFalling"];
    z.HornRod = &s["HornRod"];
    z.PlayerPositionInvan = &s["PlayerPositionInvan"];

    // Far from every spawn, so that the villain never reaches the player inside a test.
    lw.g.bear->transform().SetPosition({0.0f, 0.0f, -900.0f});
    return s;
}

// Runs frames until `seconds` of unscaled time have passed since the start of the world.
void RunTo(LevelWorld& lw, double seconds) {
    while (lw.w->time().unscaledTime + 1e-9 < seconds) lw.w.Frames(1, kDt);
}

// Starts the level and closes its opening dialogue.
void StartLevel(LevelWorld& lw) {
    // The first frame lets the level open its dialogue. The box holds the time scale at 0 while it
    // is up, and the story runs on scaled time, so without closing it no later moment would ever
    // arrive. The second frame lets the closing take effect.
    lw.w.Frames(1, kDt);
    if (lw.g.box->activeSelf()) lw.Call(*lw.g.dialogue, "offDialouge");
    lw.w.Frames(1, kDt);
}

// Walks the player into the zone and returns the unscaled time of the entry frame.
double EnterZone(LevelWorld& lw, int level) {
    // The entry is recognised by its log line, which may come a few frames after the move, so up
    // to ten frames are allowed. The result is the zero point for all later times. An earlier
    // entry in the same world would satisfy the wait at once, so this serves the first entry only.
    lw.g.player->transform().SetPosition(ZonePosition(level));
    for (int i = 0; i < 10 && !lw.w.Logged("MusicOff"); ++i) lw.w.Frames(1, kDt);
    EXPECT_TRUE(lw.w.Logged("MusicOff"));
    return lw.w->time().unscaledTime;
}

// The first error line of the log, or "" when there is none.
std::string FirstError(LevelWorld& lw) {
    // Finding the prefix with rfind at position 0 compares just the start of the line, so a line
    // that merely mentions the word further on is not taken for an error.
    for (const auto& line : lw.w.log())
        if (line.rfind("error:", 0) == 0) return line;
    return "";
}

// Both range fields are set because the story is expected to write both, and a test that watched
// one alone would miss a half-done change.
void TuneVillain(BearController& bear) {
    bear.runSpeed = kSentinelSpeed;
    bear.chase_Distance = kSentinelRange;
    bear.current_Chase_Distance = kSentinelRange;
}

// ---- the story cut scene, level by level ---------------------------------------------------------

struct Moment {
    // The time at which the state is looked at, not the time at which it changes. A change is
    // pinned down by two entries around it: false at 24.9 and true at 25.1 puts it at about 25 s.
    double at;  // seconds after the entry
    const char* object;
    bool active;
};

// What the hand-back does to the villain. Unchanged keeps the sentinels; Hunts sets run speed 5
// and range 30; ChasesInVan sets speed 1 and range 30, starts the chase and puts the player in the
// van.
enum class Villain { Unchanged, Hunts, ChasesInVan };

struct StoryCase {
    int level;
    float cutScene;               // the designer's length
    std::vector<Moment> moments;  // the level's own effects
    int hint;                     // hint stages (0: the level advances none here)
    Villain villain;
    int dialogue;  // text shown at the hand-back, 0 for none
    // False means that player, input and villain all stay off after the cut scene, as in level 14,
    // which completes at that point instead of going on to a finish.
    bool playerBack;
    bool finishShown;
    bool completes;  // at the end of the cut scene
};

TEST(StoryZone, EachLevelsCutSceneRunsOnTheDesignersClock) {
    // Times count from the entry, and the cut scene ends at 5.2 s plus its length. Level 9, with
    // length 3, ends at 8.2 s: its cage is checked closed at 8.1 and open at 8.3, which ties the
    // opening to the hand-back. Moments later than the end are written as end plus 0.1 s, the time
    // at which the hand-back is examined.
    const std::vector<StoryCase> cases = {
        {4, 3.0f, {}, 0, Villain::Unchanged, 0, true, true, false},
        {5,
         4.0f,
         {{9.3, "Van1", true}, {9.3, "Level12Timer", true}, {9.3, "Van", false}},
         0,
         Villain::ChasesInVan,
         0,
         true,
         false,
         false},
        {7,
         2.0f,
         {{5.1, "GirlCageLevel10", true}, {5.3, "GirlCageLevel10", false}},
         3,
         Villain::Unchanged,
         3,
         true,
         true,
         false},
        {8,
         8.0f,
         {{10.1, "Level8WaterFalling", false}, {10.3, "Level8WaterFalling", true}},
         0,
         Villain::Hunts,
         3,
         true,
         true,
         false},
        {9,
         3.0f,
         {{5.3, "GirlCageLevel10", false},
          {8.1, "Level9GirlCageOpen", false},
          {8.3, "Level9GirlCageOpen", true}},
         3,
         Villain::Unchanged,
         3,
         true,
         true,
         false},
        {10,
         30.0f,
         {{24.9, "Level10TyreLeakgeeffect", false},
          {25.1, "Level10TyreLeakgeeffect", true},
          {32.6, "Level10CutSceneClown", false},
          {32.6, "Level10CutSceneClown1", true},
          {32.8, "Level10CutSceneClown", true},
          {32.8, "Level10CutSceneClown1", false}},
         3,
         Villain::Hunts,
         3,
         true,
         true,
         false},
        {11,
         12.0f,
         {{14.9, "Level11SmokeEffect", false},
          {14.9, "Level11SmokeGrenadeOfff", true},
          {15.1, "Level11SmokeEffect", true},
          {15.1, "Level11SmokeGrenadeOfff", false}},
         0,
         Villain::Hunts,
         3,
         true,
         true,
         false},
        {12,
         2.0f,
         {{7.3, "Level12VanFrontDoor1", false},
          {7.3, "Level12VanFrontDoor2", true},
          {7.3, "Level12Timer", true},
          {7.3, "HornRod", true}},
         0,
         Villain::Unchanged,
         2,
         true,
         false,
         false},
        {13,
         18.0f,
         {{17.9, "Level13SprayEffect", false},
          {18.1, "Level13SprayEffect", true},
          {19.7, "Level13SprayEffect", true},
          {19.9, "Level13SprayEffect", false},
          {21.9, "Level13ClownSmokeEffect", false},
          {22.1, "Level13ClownSmokeEffect", true}},
         0,
         Villain::Hunts,
         3,
         true,
         true,
         false},
        {14,
         26.0f,
         {{29.9, "Level14ClownSmokeEffect", false}, {30.1, "Level14ClownSmokeEffect", true}},
         0,
         Villain::Unchanged,
         0,
         false,
         true,
         true},
    };
    for (const StoryCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        LevelWorld lw(c.level);
        Story s = BuildStory(lw, c.level, c.cutScene, true, false);
        // Three stages with the middle one on: the entry must move the hint from 1 to 2, and a
        // wrong step in either direction would show. Levels with 0 here get no hint object.
        GameObject* hint = c.hint ? &Hint(lw, c.level, c.hint, 1) : nullptr;
        // In level 5 the villain waits near the van, so that its chase holds once the player is in.
        if (c.level == 5)
            lw.g.bear->transform().SetPosition(s["PlayerPositionInvan"].transform().position() +
                                               Vec3{0, 0, 20});
        StartLevel(lw);
        BearController& bear = *lw.g.bear;
        TuneVillain(bear);
        EXPECT_TRUE(s.lightFx->isPlaying());
        EXPECT_EQ(ActiveCamera(lw.engine()), s.mainCamera);

        const double t0 = EnterZone(lw, c.level);
        if (hint) {
            EXPECT_EQ(Stage(*hint), 2);
        }
        // All of this has to hold as soon as the entry is logged, well before the fade covers the
        // screen: control, villain and music go first.
        EXPECT_FALSE(lw.g.playerInput->activeSelf());
        EXPECT_FALSE(bear.gameObject().activeSelf());
        EXPECT_FALSE(s.levelMusic->activeSelf());
        // Stopping ends the emission only. Particles already in the air live on, so the effect is
        // no longer playing but is still alive.
        EXPECT_FALSE(s.lightFx->isPlaying());
        EXPECT_TRUE(s.lightFx->isAlive());  // the last particles run out

        // The common timeline, then the level's own moments, in time order.
        std::vector<Moment> moments = {
            {0.1, "FadeIn", false},  {0.3, "FadeIn", true},  {5.1, "cutscene", false}, {5.1, "FadeIn", true},
            {5.3, "cutscene", true}, {5.3, "FadeIn", false}, {5.3, "Van", false},
        };
        // Adds a last look 0.1 s before the end, so that a cut scene that stops early is caught.
        // For a length of 3 this is at 8.1 s, and the hand-back block sees it gone at 8.3 s. Very
        // short cut scenes are left out, as the look would crowd the checks at its start.
        if (c.cutScene > 0.3f) moments.push_back({5.2 + c.cutScene - 0.1, "cutscene", true});
        moments.insert(moments.end(), c.moments.begin(), c.moments.end());
        // RunTo can only move forward, so an unsorted entry would be checked at a later time than
        // it asks for. The stable sort keeps entries of equal time in the order in which they were
        // written.
        std::stable_sort(moments.begin(), moments.end(),
                         [](const Moment& a, const Moment& b) { return a.at < b.at; });
        for (const Moment& m : moments) {
            // The list is sorted, so the first moment after the end means that the rest are later
            // too. They are left to the hand-back checks below.
            if (m.at > 5.2 + c.cutScene) break;
            RunTo(lw, t0 + m.at);
            SCOPED_TRACE(std::string(m.object) + " at " + std::to_string(m.at));
            // The fade belongs to the world and not to the story rig, so it is not in the name
            // map, and looking it up there would throw.
            GameObject& o = std::string(m.object) == "FadeIn" ? lw.g.fade->gameObject() : s[m.object];
            EXPECT_EQ(o.activeSelf(), m.active);
        }
        RunTo(lw, t0 + 2.3);
        EXPECT_FLOAT_EQ(lw.g.fade->renderAlpha(), 1.0f);
        RunTo(lw, t0 + 5.3);
        EXPECT_FALSE(lw.g.player->activeSelf());
        EXPECT_EQ(ActiveCamera(lw.engine()), s.cutCamera);

        // The hand-back.
        RunTo(lw, t0 + 5.2 + c.cutScene + 0.1);
        // The remaining moments are all checked at this one time. Only the level's own list is
        // walked, since the common timeline has nothing after the end.
        for (const Moment& m : c.moments)
            if (m.at > 5.2 + c.cutScene) {
                SCOPED_TRACE(std::string(m.object) + " after the cut scene");
                EXPECT_EQ(s[m.object].activeSelf(), m.active);
            }
        EXPECT_FALSE(s["cutscene"].activeSelf());
        // The light going off is what hides the zone beneath it. It must do so before the player,
        // who still stands inside the volume, comes back.
        EXPECT_FALSE(s["SpecificLightLevel10"].activeSelf());
        // The van is hidden for the cut scene and comes back afterwards, except in level 5, where
        // Van1 takes its place.
        EXPECT_EQ(s["Van"].activeSelf(), c.level != 5);
        EXPECT_EQ(lw.g.player->activeSelf(), c.playerBack);
        EXPECT_EQ(lw.g.playerInput->activeSelf(), c.playerBack);
        EXPECT_EQ(bear.gameObject().activeSelf(), c.playerBack);
        EXPECT_EQ(s["LevelCompleteSpecificPoint"].activeSelf(), c.finishShown);
        // With the rig off, the main camera is the only one left, and it is active only if its
        // parent, the player, is.
        EXPECT_EQ(ActiveCamera(lw.engine()), c.playerBack ? s.mainCamera : nullptr);
        EXPECT_EQ(lw.w.Logged("Level Complete Fun"), c.completes);
        EXPECT_EQ(lw.w.Logged("LevelCompleted"), c.completes);
        switch (c.villain) {
            case Villain::Unchanged:
                // Exact comparison is right for these floats, because the values are assigned and
                // never computed.
                EXPECT_EQ(bear.runSpeed, kSentinelSpeed);
                EXPECT_EQ(bear.chase_Distance, kSentinelRange);
                break;
            case Villain::Hunts:
                EXPECT_EQ(bear.runSpeed, 5.0f);
                EXPECT_EQ(bear.chase_Distance, 30.0f);
                EXPECT_EQ(bear.current_Chase_Distance, 30.0f);
                break;
            case Villain::ChasesInVan:
                EXPECT_EQ(bear.runSpeed, 1.0f);
                EXPECT_EQ(bear.chase_Distance, 30.0f);
                EXPECT_EQ(bear.current_Chase_Distance, 30.0f);
                EXPECT_EQ(bear.enemyState, BearStt::CHASE);
                EXPECT_TRUE(lw.w.Logged("ChaseMe"));
                EXPECT_EQ(lw.g.player->transform().position(),
                          s["PlayerPositionInvan"].transform().position());
                break;
        }
        EXPECT_EQ(lw.g.box->activeSelf(), c.dialogue != 0);
        // An open dialogue stops scaled time, so a level that ends on one is expected to stand
        // still until the box is closed.
        EXPECT_EQ(lw.timeScale(), c.dialogue != 0 ? 0.0 : 1.0);
        if (c.dialogue) {
            EXPECT_FALSE(lw.g.text1->activeSelf());
            EXPECT_EQ(lw.g.text2->activeSelf(), c.dialogue == 2);
            EXPECT_EQ(lw.g.text3->activeSelf(), c.dialogue == 3);
        }

        // On to the finish: the hidden zone does not take the returning player in again.
        if (lw.g.box->activeSelf()) lw.Call(*lw.g.dialogue, "offDialouge");
        // Time must be running again for this second to mean anything: a zone that took the player
        // in again would log a second entry and start another fade.
        RunTo(lw, lw.w->time().unscaledTime + 1.0);
        EXPECT_EQ(lw.w.CountLogged("MusicOff"), 1);
        EXPECT_FALSE(s["cutscene"].activeSelf());
        // Level 14 is skipped because its player stays hidden and the level has already completed.
        // The others must still be able to finish, which shows that the point switched on by the
        // story really works.
        if (c.finishShown && c.playerBack) {
            lw.g.player->transform().SetPosition(FinishPosition(c.level));
            lw.w.Frames(5, kDt);
            EXPECT_TRUE(lw.w.Logged("Level Complete Fun"));
        }
        EXPECT_EQ(lw.w.CountLogged("MusicOff"), 1);
        EXPECT_EQ(FirstError(lw), "");
    }
}

TEST(StoryZone, OnlyThePlayerCountsAndTheFlagsChooseWhatAnEntryDoes) {
    struct Case {
        const char* name;
        bool after, before, player;
        bool fades, completes;
    };
    // One flag starts the fade and the other completes the level half a second after the entry.
    // The crate case sets both flags, so that nothing but the check on who enters can keep the
    // zone quiet.
    const std::vector<Case> cases = {
        {"both flags off", false, false, true, false, false},
        {"something else walks in", true, true, false, false, false},
        {"before only: complete half a second later", false, true, true, false, true},
        {"both: the fade starts and the level completes during it", true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelWorld lw(4);
        // A cut scene of 10 s keeps its end far outside the checked span, so a completion seen
        // here can only come from the half-second path.
        Story s = BuildStory(lw, 4, 10.0f, c.after, c.before);
        GameObject& crate = test::Child(*lw.g.roots[3], "Crate");
        // Has a collider like the player but another tag, and is parked far off so that it enters
        // the volume only in the case that moves it there.
        crate.SetTag("Crate");
        crate.AddComponent<BoxCollider>().isKinematic = true;
        crate.transform().SetPosition({500.0f, 0.0f, 0.0f});
        StartLevel(lw);
        (c.player ? *lw.g.player : crate).transform().SetPosition(ZonePosition(4));
        // EnterZone cannot be used here, since it expects the entry's log line and three of the
        // four cases must not write it.
        const double t0 = lw.w->time().unscaledTime;
        // The two looks, at 0.4 and 0.6 s, enclose the completion expected at 0.5 s.
        RunTo(lw, t0 + 0.4);
        EXPECT_FALSE(lw.w.Logged("Level Complete Fun"));
        RunTo(lw, t0 + 0.6);
        EXPECT_EQ(lw.w.Logged("Level Complete Fun"), c.completes);
        EXPECT_EQ(lw.w.Logged("MusicOff"), c.fades);
        EXPECT_EQ(lw.g.fade->gameObject().activeSelf(), c.fades);
        EXPECT_EQ(lw.g.playerInput->activeSelf(), !c.fades);
        // The light's particles stop on either path, fade or completion, and go on when the entry
        // does nothing.
        EXPECT_EQ(s.lightFx->isPlaying(), !(c.fades || c.completes));
        EXPECT_EQ(FirstError(lw), "");
    }
}

TEST(StoryZone, AZoneLeftInThePlayersWayPlaysItsStoryAgainOnEveryEntry) {
    // Entering again repeats the fade and the effects, so a hand-back inside a zone that stays
    // active replays the cut scene for ever: the levels hide the zone under its light instead.
    LevelWorld lw(13);
    // A cut scene of 1 s makes a round of about 6.2 s, so 30 s hold entries near 0, 6.2, 12.4,
    // 18.6 and 24.8. Asking for at least four leaves room for the frames lost between rounds.
    BuildStory(lw, 13, 1.0f, true, false, /*underLight=*/false);
    StartLevel(lw);
    const double t0 = EnterZone(lw, 13);
    while (lw.w->time().unscaledTime < t0 + 30.0) {
        lw.w.Frames(1, kDt);
        // Level 13 ends each round on a dialogue that stops time. Closing it as soon as it appears
        // keeps the rounds going; otherwise the loop would sit in front of the first box.
        if (lw.g.box->activeSelf()) lw.Call(*lw.g.dialogue, "offDialouge");
    }
    EXPECT_GE(lw.w.CountLogged("MusicOff"), 4);
}

TEST(StoryZone, AFrozenGameHoldsTheFadeTheCutSceneAndTheEffects) {
    LevelWorld lw(11);
    Story s = BuildStory(lw, 11, 12.0f, true, false);
    StartLevel(lw);
    const double t0 = EnterZone(lw, 11);
    // The fade starts about 0.2 s after the entry, so at 1.2 s it is partly through. Freezing it
    // midway shows that it holds its value, which a fade at either end could not show.
    RunTo(lw, t0 + 1.2);
    const float alpha = lw.g.fade->renderAlpha();
    EXPECT_GT(alpha, 0.0f);
    EXPECT_LT(alpha, 1.0f);
    lw.w->time().timeScale = 0.0;  // a dialogue on screen
    // RunTo counts unscaled time, so frames go on for 30 s while the game stands still. That is
    // far longer than the whole sequence would need if it ran on real time.
    RunTo(lw, t0 + 31.2);
    EXPECT_FLOAT_EQ(lw.g.fade->renderAlpha(), alpha);
    EXPECT_FALSE(s["cutscene"].activeSelf());
    EXPECT_FALSE(s["Level11SmokeEffect"].activeSelf());
    lw.w->time().timeScale = 1.0;
    // Everything resumes 30 s late.
    RunTo(lw, t0 + 35.1);
    EXPECT_FALSE(s["cutscene"].activeSelf());
    RunTo(lw, t0 + 35.3);
    EXPECT_TRUE(s["cutscene"].activeSelf());
    // The smoke is due 15 s after the entry. With the 30 s of standstill it moves to 45, and the
    // looks at 44.9 and 45.1 enclose it.
    RunTo(lw, t0 + 44.9);
    EXPECT_FALSE(s["Level11SmokeEffect"].activeSelf());
    RunTo(lw, t0 + 45.1);
    EXPECT_TRUE(s["Level11SmokeEffect"].activeSelf());
    EXPECT_TRUE(s["Level11SmokeEffect"].GetComponent<ParticleEffect>()->isPlaying());
}

TEST(StoryZone, ACutSceneOfZeroLengthEndsInTheFrameAfterItStarts) {
    LevelWorld lw(4);
    Story s = BuildStory(lw, 4, 0.0f, true, false);
    StartLevel(lw);
    const double t0 = EnterZone(lw, 4);
    while (!s["cutscene"].activeSelf()) {
        lw.w.Frames(1, kDt);
        // Gives up after 6 s, past the start expected at about 5.2, so that a story that never
        // starts fails the test instead of looping for ever.
        ASSERT_LT(lw.w->time().unscaledTime, t0 + 6.0);
    }
    EXPECT_FALSE(lw.g.player->activeSelf());
    lw.w.Frames(1, kDt);
    EXPECT_FALSE(s["cutscene"].activeSelf());
    EXPECT_TRUE(lw.g.player->activeSelf());
}

TEST(StoryZone, AMissingFadeStopsTheStoryBeforeItStarts) {
    LevelWorld lw(7);
    Story s = BuildStory(lw, 7, 2.0f, true, false);
    Hint(lw, 7, 3, 1);
    // This one reference is taken away while the rest of the rig is complete. The entry still logs
    // its line, so EnterZone works, and the error comes only when the fade is to start.
    s.zone->FadeIn = nullptr;
    StartLevel(lw);
    const double t0 = EnterZone(lw, 7);
    // A story that had somehow gone on would be over by about 7.2 s, so nothing that is still off
    // now can be merely late.
    RunTo(lw, t0 + 8.0);
    EXPECT_TRUE(lw.w.LoggedContaining("error: "));
    EXPECT_TRUE(lw.w.LoggedContaining("triggerEnterning.FadeInnn")) << FirstError(lw);
    EXPECT_FALSE(s["cutscene"].activeSelf());
    EXPECT_FALSE(lw.g.playerInput->activeSelf());  // the entry's steps before it stay done
}

// ---- level 6's opening and level 8's water button -----------------------------------------------

TEST(StoryZone, LevelSixOpensWithTwentyFiveSecondsWithoutControl) {
    // Neither entry flag is set and the length is 0: the opening takes its 25 s from the level and
    // not from the designer's field.
    LevelWorld lw(6);
    Story s = BuildStory(lw, 6, 0.0f, false, false);
    // StartLevel is not used, because it would close the dialogue and hide the case wanted here,
    // an opening that has begun while time is held.
    lw.w.Frames(1, kDt);
    // The opening starts with the zone, while the first dialogue still holds the game.
    EXPECT_TRUE(s["cutscene"].activeSelf());
    EXPECT_FALSE(lw.g.playerInput->activeSelf());
    EXPECT_FALSE(s["Level6Canvs"].activeSelf());
    EXPECT_FALSE(s.levelMusic->activeSelf());
    EXPECT_EQ(ActiveCamera(lw.engine()), s.cutCamera);
    EXPECT_TRUE(lw.g.box->activeSelf());
    // Nearly ten seconds pass behind the dialogue and must not count. The 25 s are measured from
    // the closing of the box, hence the new zero point below.
    RunTo(lw, 10.0);
    lw.Call(*lw.g.dialogue, "offDialouge");
    const double t0 = lw.w->time().unscaledTime;
    RunTo(lw, t0 + 24.9);
    EXPECT_TRUE(s["cutscene"].activeSelf());
    EXPECT_FALSE(lw.g.playerInput->activeSelf());
    // Counts the starts recorded for the level's track, not whether it sounds now, so a start that
    // was cut off at once would still be noticed.
    auto trackPlays = [&] {
        int plays = 0;
        for (const AudioEvent& e : lw.engine().audio().events())
            if (e.clip == "level-track" && e.play) ++plays;
        return plays;
    };
    EXPECT_EQ(trackPlays(), 0);
    RunTo(lw, t0 + 25.1);
    EXPECT_FALSE(s["cutscene"].activeSelf());
    EXPECT_TRUE(lw.g.playerInput->activeSelf());
    EXPECT_TRUE(s["Level6Canvs"].activeSelf());
    EXPECT_TRUE(s.levelMusic->activeSelf());
    EXPECT_EQ(ActiveCamera(lw.engine()), s.mainCamera);
    // The level track stays silent through the opening and plays once it ends.
    EXPECT_EQ(trackPlays(), 1);
    EXPECT_TRUE(s.levelMusic->GetComponent<AudioSource>()->isPlaying());
}

TEST(StoryZone, HoldingInteractOnTheWaterButtonFadesIntoTheCutSceneOnce) {
    LevelWorld lw(8);
    // With both flags off, walking into the zone would do nothing, so whatever starts here comes
    // from the button.
    Story s = BuildStory(lw, 8, 8.0f, false, false);
    GameObject& hint = Hint(lw, 8, 2, 0);
    GameObject& button = test::Child(*lw.g.roots[7], "WaterButton");
    button.SetTag("WaterButton");
    button.AddComponent<BoxCollider>();
    // Taking the button destroys it, after which the plain reference must not be used. The Ref can
    // still be asked whether its object exists.
    const Ref<GameObject> buttonRef = &button;
    // Far beyond any reach: the button only has to be seen.
    button.transform().SetPosition(test::SpawnPosition(8) + Vec3{0.0f, 0.0f, -80.0f});
    StartLevel(lw);
    lw.g.player->transform().LookAt(button.transform().position());
    lw.w.Frames(2, kDt);
    // Looking at the button alone offers the pick-up and takes nothing; the key is what completes
    // it.
    EXPECT_TRUE(lw.w.Logged("waterbuttonDetected"));
    EXPECT_TRUE(s["PickupButton"].activeSelf());
    EXPECT_FALSE(lw.w.Logged("waterbuttonPicked"));

    // The key is never released. One pick-up counted now and still one at the end shows that
    // holding it does not repeat the action.
    lw.w->input().SetKey(Key::F, true);
    lw.w.Frames(3, kDt);
    // Taken up to three frames after the pick-up, about 0.06 s, which is why the checks below look
    // only after each expected change and not just before it.
    const double t0 = lw.w->time().unscaledTime;
    EXPECT_EQ(lw.w.CountLogged("waterbuttonPicked"), 1);
    EXPECT_EQ(Stage(hint), 1);
    EXPECT_FALSE(buttonRef.IsSet());
    EXPECT_FALSE(lw.g.bear->gameObject().activeSelf());
    EXPECT_FALSE(s.levelMusic->activeSelf());
    EXPECT_FALSE(s.lightFx->isPlaying());
    EXPECT_FALSE(lw.g.playerInput->activeSelf());
    RunTo(lw, t0 + 5.3);
    EXPECT_TRUE(s["cutscene"].activeSelf());
    RunTo(lw, t0 + 10.3);
    EXPECT_TRUE(s["Level8WaterFalling"].activeSelf());
    // The cut scene of 8 s that began at about 5.2 ends at about 13.2, with the same hand-back as
    // an entry on foot: finish shown, dialogue 3, villain hunting.
    RunTo(lw, t0 + 13.4);
    EXPECT_TRUE(s["LevelCompleteSpecificPoint"].activeSelf());
    EXPECT_TRUE(lw.g.text3->activeSelf());
    EXPECT_EQ(lw.g.bear->runSpeed, 5.0f);
    EXPECT_EQ(lw.w.CountLogged("waterbuttonPicked"), 1);
    EXPECT_EQ(FirstError(lw), "");
}

TEST(StoryZone, TheWaterButtonsSilentFailuresAreReportedByTheSceneCheck) {
    LevelWorld lw(8);
    Story s = BuildStory(lw, 8, 8.0f, false, false);
    std::vector<std::string> problems;
    s.zone->OnValidate(problems);
    EXPECT_TRUE(problems.empty()) << "no water button, nothing to check";

    // The tag alone turns the check on. No hint was built for level 8 in this world, and that
    // missing field is the fourth problem expected below, beside the three made here.
    test::Child(*lw.g.roots[7], "WaterButton").SetTag("WaterButton");
    s.zone->Clown = nullptr;
    s.zone->Music = nullptr;
    lw.engine().Destroy(*s.lightFx);
    lw.w.Frames(1, kDt);  // destroys at the end of the frame
    // OnValidate is handed the list to fill, so it is emptied to let the final count cover the
    // second check alone.
    problems.clear();
    s.zone->OnValidate(problems);
    // Matches the start of a problem, where the field's name stands, so a name that appears within
    // another problem's explanation does not count.
    auto mentions = [&](const std::string& what) {
        for (const auto& p : problems)
            if (p.rfind(what, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(mentions("Clown:"));
    EXPECT_TRUE(mentions("Music:"));
    EXPECT_TRUE(mentions("SpecificLightLevel10:"));
    EXPECT_TRUE(mentions("GameManager.FootSteps_Level8:"));
    EXPECT_FALSE(mentions("PickupButton:"));
    EXPECT_EQ(problems.size(), 4u);
}

// Through the loader: every zone of one file is checked against the same staged tree (the
// second zone's fault is found after the first zone passed), and a later file against its own.
TEST(StoryZone, EveryZoneOfAFileIsCheckedAndTheNextFileOnItsOwn) {
    // Two zones share one tree: the first has every field the check asks for and the second lacks
    // just the fade. The argument decides whether any object carries the button's tag, and so
    // whether the lack matters.
    auto scene = [](bool button) {
        const Json complete = {{"PickupButton", "Level/Props"}, {"Clown", "Level/Props"},
                               {"Music", "Level/Props"},        {"PlayerInput", "Level/Props"},
                               {"SpecificLightLevel10", "Level/Light"}, {"FadeIn", "Level/Fade"}};
        Json lacking = complete;
        lacking.erase("FadeIn");
        auto zone = [](const char* name, const Json& fields) {
            return Json{{"name", name}, {"components", {{{"type", "triggerEnterning"}, {"fields", fields}}}}};
        };
        Json level = {{"name", "Level"},
                      {"children",
                       {zone("ZoneA", complete), zone("ZoneB", lacking),
                        {{"name", "Props"}, {"tag", button ? "WaterButton" : "Untagged"}},
                        {{"name", "Light"}, {"components", {{{"type", "ParticleEffect"}}}}},
                        {{"name", "Fade"}, {"components", {{{"type", "Image"}}}}}}}};
        return Json{{"objects", {level}}};
    };
    auto refusal = [&](Engine& e, bool button) -> std::string {
        // A new staging area for each load, while the engine stays the same across all three, so
        // anything remembered between files could only be remembered outside this object.
        StagedScene staged;
        try {
            BuildSceneFromJson(e, scene(button), "Zones.json", staged);
        } catch (const SceneError& err) {
            return err.what();
        }
        return "accepted";
    };
    Engine e;
    // The path names child 1, ZoneB, so the check went on after ZoneA had passed.
    EXPECT_EQ(refusal(e, true),
              "Zones.json: /objects/0/children/1/components/0: triggerEnterning: FadeIn: the water button "
              "fades into the cut scene with it");
    // The same lack is fine without a button. The third load then has the button again: a result
    // kept from this one would let it through, and one kept from the first would have refused this
    // one.
    EXPECT_EQ(refusal(e, false), "accepted");
    EXPECT_NE(refusal(e, true), "accepted");
}

// ---- the countdown -------------------------------------------------------------------------------

struct Countdown {
    Timers* timer = nullptr;
    Text* display = nullptr;
    InteractionObjects* scanner = nullptr;
    Animator* clown = nullptr;
    GameObject* hint = nullptr;
    GameObject *point5 = nullptr, *point12 = nullptr, *dance = nullptr, *chaseMusic = nullptr;
};

// The countdown object as the levels hold it (off, switched on by the cut scene's end), and the
// scanner whose music and horn flags it reads.
Countdown BuildCountdown(LevelWorld& lw, int level, int32_t start = 120) {
    Countdown c;
    GameObject& root = *lw.g.roots[level - 1];
    // Level 5's hint is used whatever the level, because the countdown is expected to advance that
    // one in level 12 as well.
    c.hint = &Hint(lw, 5, 2, 0);
    GameObject& obj = test::Child(root, "Level12Timer", false);
    c.timer = &obj.AddComponent<Timers>();
    c.display = &test::Child(obj, "Timess").AddComponent<Text>();
    c.timer->Timess = c.display;
    c.timer->timess = start;
    c.point5 = &test::Child(root, "Level5SpecificPoint", false);
    c.point12 = &test::Child(root, "Level12SpecificPoint", false);
    GameObject& clown = test::Child(root, "ClownLevel5");
    c.clown = &clown.AddComponent<Animator>();
    // The clown starts dancing and not running. The level 5 expiry reverses both, while level 12
    // must leave both as they are.
    c.clown->parameters = {{"Dance", AnimParamKind::Bool, true}, {"run", AnimParamKind::Bool, false}};
    c.dance = &test::Child(root, "DanceMusic");
    c.chaseMusic = &test::Child(root, "GameMusic", false);
    c.timer->Level5SpecificPoint = c.point5;
    c.timer->Level12SpecificPoint = c.point12;
    c.timer->Clown = &clown;
    c.timer->DanceMusic = c.dance;
    c.timer->GameMusic = c.chaseMusic;
    // Only its two flags matter here: an inactive scanner published by hand.
    c.scanner = &test::Child(root, "Scanner", false).AddComponent<InteractionObjects>();
    InteractionObjects::instance = c.scanner;
    lw.g.bear->transform().SetPosition({0.0f, 0.0f, -900.0f});
    return c;
}

// Seconds of music: `on` switches the flag of the level's sound tool for that many seconds.
void Play(LevelWorld& lw, Countdown& c, int level, bool on, double seconds) {
    (level == 5 ? c.scanner->isdanceon : c.scanner->Level12isHorn) = on;
    // Seconds are unscaled, so the same call also serves to let real time go by while the game is
    // frozen.
    RunTo(lw, lw.w->time().unscaledTime + seconds);
}

TEST(Countdown, FallsOnlyWhileTheMusicOrTheHornPlaysAndExpiresOnce) {
    for (int level : {5, 12}) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelWorld lw(level);
        // A start of 5 is traced through the test: 3 s of silence leave 5, two seconds of music
        // give 3, silence and a freeze keep 3, two more give 1, and the last second gives 0.
        Countdown c = BuildCountdown(lw, level, 5);
        StartLevel(lw);
        c.timer->gameObject().SetActive(true);
        BearController& bear = *lw.g.bear;
        // Within the chase range that the expiry sets, so that the chase holds after it.
        bear.transform().SetPosition(lw.g.player->transform().position() + Vec3{0, 0, 20});
        TuneVillain(bear);
        lw.w.Frames(1, kDt);
        EXPECT_EQ(c.display->text, "5");
        Play(lw, c, level, false, 3.0);
        EXPECT_EQ(c.display->text, "5");
        Play(lw, c, level, true, 2.05);
        EXPECT_EQ(c.display->text, "3");
        Play(lw, c, level, false, 2.0);  // music off: the count holds
        EXPECT_EQ(c.display->text, "3");
        // A dialogue or the pause: no second is lost while time stands still.
        lw.w->time().timeScale = 0.0;
        Play(lw, c, level, true, 5.0);
        EXPECT_EQ(c.display->text, "3");
        lw.w->time().timeScale = 1.0;
        Play(lw, c, level, true, 2.0);
        EXPECT_EQ(c.display->text, "1");
        EXPECT_EQ(Stage(*c.hint), 0);
        // The last second: the count reaches 0 in the routine pass, the expiry runs next frame.
        while (c.timer->timess > 0) lw.w.Frames(1, kDt);
        // The hint moves in the same pass that brings the count to 0, whereas the display and the
        // dialogue follow one frame later. The checks up to the next frame fix that order.
        EXPECT_EQ(Stage(*c.hint), 1);
        EXPECT_FALSE(lw.g.box->activeSelf());
        EXPECT_EQ(c.display->text, "1");
        lw.w.Frames(1, kDt);
        EXPECT_EQ(c.display->text, "0");
        EXPECT_TRUE(lw.g.box->activeSelf());
        EXPECT_TRUE(lw.g.text3->activeSelf());
        EXPECT_FALSE(lw.g.text2->activeSelf());
        EXPECT_EQ(lw.timeScale(), 0.0);
        // From here the level decides: 5 opens its own point, swaps the dance music for the chase
        // music and sends clown and villain running; 12 only opens its own point.
        EXPECT_EQ(c.point5->activeSelf(), level == 5);
        EXPECT_EQ(c.point12->activeSelf(), level == 12);
        EXPECT_EQ(c.dance->activeSelf(), level != 5);
        EXPECT_EQ(c.chaseMusic->activeSelf(), level == 5);
        EXPECT_EQ(c.clown->GetBool("run"), level == 5);
        EXPECT_EQ(c.clown->GetBool("Dance"), level != 5);
        if (level == 5) {
            EXPECT_EQ(bear.enemyState, BearStt::CHASE);
            EXPECT_EQ(bear.runSpeed, 1.0f);
            EXPECT_EQ(bear.chase_Distance, 30.0f);
            EXPECT_EQ(bear.current_Chase_Distance, 30.0f);
        } else {
            EXPECT_EQ(bear.runSpeed, kSentinelSpeed);
        }
        // Once: closing the box and playing on changes nothing more.
        lw.Call(*lw.g.dialogue, "offDialouge");
        Play(lw, c, level, true, 3.0);
        EXPECT_EQ(c.display->text, "0");
        EXPECT_FALSE(lw.g.box->activeSelf());
        EXPECT_EQ(lw.timeScale(), 1.0);
        EXPECT_EQ(test::FieldOf<int32_t>(*c.timer, "num"), 2);
        EXPECT_EQ(Stage(*c.hint), 1);
        // One line for each second counted, five in all: neither the silent spells, nor the
        // freeze, nor the music after the expiry added one.
        EXPECT_EQ(lw.w.CountLogged("timestarttttttttttttttttttttttttttttttttttt"), 5);
    }
}

TEST(Countdown, ARefusedReviveInLevelTwelveFreezesTheCountForTheRun) {
    LevelWorld lw(12);
    Countdown c = BuildCountdown(lw, 12);
    StartLevel(lw);
    c.timer->gameObject().SetActive(true);
    Play(lw, c, 12, true, 3.05);
    // Three seconds of horn from the default 120 show that the count was really falling before it
    // is stopped.
    EXPECT_EQ(c.display->text, "117");
    lw.Call(*lw.g.gm, "EscapeNow");
    EXPECT_TRUE(lw.flag("ecsapenow"));
    // Time is set running by hand, so that a count that stays at 117 cannot be put down to a
    // frozen clock.
    lw.w->time().timeScale = 1.0;
    Play(lw, c, 12, true, 4.0);
    EXPECT_EQ(c.display->text, "117");
    EXPECT_GE(lw.w.CountLogged("timestartttttttttttttt"), 3);
}

TEST(Countdown, AStartOfZeroExpiresInTheFirstFrame) {
    LevelWorld lw(12);
    Countdown c = BuildCountdown(lw, 12, 0);
    StartLevel(lw);
    // The horn flag is never switched on: a count that is already 0 needs no second of sound to
    // expire.
    c.timer->gameObject().SetActive(true);
    lw.w.Frames(1, kDt);
    EXPECT_TRUE(c.point12->activeSelf());
    EXPECT_EQ(lw.timeScale(), 0.0);
    EXPECT_EQ(c.display->text, "0");
    EXPECT_EQ(Stage(*c.hint), 0);  // the hint moves only when a second is counted down to 0
}

// ---- particle effects ----------------------------------------------------------------------------

TEST(ParticleEffect, PlaysStopsWithItsChildrenAndRunsOut) {
    test::World w;
    GameObject& fx = w.Object("Smoke");
    auto& top = fx.AddComponent<ParticleEffect>();
    auto& child = w.Object("Sparks", &fx).AddComponent<ParticleEffect>();
    // The child's particles live half as long as the parent's. After Stop, 0.75 s lies between the
    // two lifetimes, so one effect is gone and the other is not; at 1.25 s both are.
    child.lifetime = 0.5f;
    top.lifetime = 1.0f;
    w.Frames(1);
    EXPECT_TRUE(top.isPlaying());
    EXPECT_TRUE(child.isPlaying());
    top.Stop();
    EXPECT_FALSE(top.isPlaying());
    EXPECT_FALSE(child.isPlaying());
    w.Seconds(0.75);
    EXPECT_TRUE(top.isAlive());
    EXPECT_FALSE(child.isAlive());
    w.Seconds(0.5);
    EXPECT_FALSE(top.isAlive());

    // Once through: a burst that ends by itself.
    top.loop = false;
    // Emission now lasts 0.5 s. It still plays at 0.4 s and has ended at 0.6 s, but particles with
    // a lifetime of 1 s are still in the air then.
    top.duration = 0.5f;
    top.Play();
    w.Seconds(0.4);
    EXPECT_TRUE(top.isPlaying());
    w.Seconds(0.2);
    EXPECT_FALSE(top.isPlaying());
    EXPECT_TRUE(top.isAlive());
    // Hidden: nothing shows; shown again: it plays from the start.
    fx.SetActive(false);
    EXPECT_FALSE(top.isAlive());
    fx.SetActive(true);
    EXPECT_TRUE(top.isPlaying());
    EXPECT_TRUE(child.isPlaying());
    // Frozen time freezes a burst too.
    w->time().timeScale = 0.0;
    // Four times the burst's length passes in real time. It would have ended long before if it did
    // not follow the scaled clock.
    w.Seconds(2.0);
    EXPECT_TRUE(top.isPlaying());
}

}  // namespace
}  // namespace dh
