// Animation controllers: parameters, clip choice, events in scaled time and keyframed children.

#include "platform/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/script.h"
#include "app/script_parse.h"
#include "engine/scene_loader.h"
#include "fixture.h"
#include "platform/engine.h"

namespace dh {

// Stands in for the villain: the attack clip's events land here, and say when.
class AnimEventProbe : public Component {
public:
    void TurnOnAttackPoint() { Say("on"); }
    void TurnOffAttackPoint() { Say("off"); }
    void Mark(std::string label) { Say(label); }
    // Writes lines such as "Bear on @0.30": the object's name, what happened and the engine's
    // scaled time to two decimals. The tests compare these strings exactly, so a change of format
    // or precision breaks them.
    void Say(const std::string& what) {
        char at[32];
        std::snprintf(at, sizeof(at), "%.2f", engine().time().time);
        engine().log().Write(gameObject().name() + " " + what + " @" + at);
    }
};

DH_SELF_REGISTERED_COMPONENT(AnimEventProbe) {
    c.Op("TurnOnAttackPoint", &AnimEventProbe::TurnOnAttackPoint);
    c.Op("TurnOffAttackPoint", &AnimEventProbe::TurnOffAttackPoint);
    c.Op("Mark", &AnimEventProbe::Mark);
}

namespace {

using test::World;

// Builds an event for AnimEventProbe without a target, which means the component is looked up on
// the animator's own object. The arguments are kept as JSON values and must match the operation's
// parameters in number.
AnimEvent Event(float time, const std::string& op, std::vector<Json> args = {}) {
    AnimEvent e;
    e.time = time;
    e.component = "AnimEventProbe";
    e.operation = op;
    for (auto& a : args) e.args.push_back({a});
    return e;
}

// A villain-like object: bools "walk" and "run", trigger "Attack" whose 1-second clip strikes at
// 0.25 s and ends the strike at 0.75 s.
struct Villain {
    // Both are references to things the World holds, so a Villain must not be used after its World
    // is gone.
    GameObject& object;
    Animator& anim;
};

Villain MakeVillain(World& w) {
    GameObject& o = w.Object("Bear");
    o.AddComponent<AnimEventProbe>();
    // Fields are set before the object's first phase, as a scene file would.
    o.SetActive(false);
    auto& a = o.AddComponent<Animator>();
    a.parameters = {{"walk", AnimParamKind::Bool, false},
                    {"run", AnimParamKind::Bool, false},
                    {"Attack", AnimParamKind::Trigger, false}};
    AnimClip idle;
    idle.name = "Idle";
    idle.loop = true;
    AnimClip walk;
    walk.name = "Walk";
    walk.param = "walk";
    walk.loop = true;
    walk.length = 0.5f;
    // An event at time 0 fires when the clip starts and again each time the loop comes round.
    walk.events = {Event(0.0f, "Mark", {"step"})};
    AnimClip attack;
    attack.name = "Attack";
    attack.param = "Attack";
    attack.length = 1.0f;
    // Written in reverse order of time on purpose, so that the tests can tell playing order from
    // listing order.
    attack.events = {Event(0.75f, "TurnOffAttackPoint"), Event(0.25f, "TurnOnAttackPoint")};
    // Idle names no parameter and plays when neither of the others is wanted. Walk stands before
    // Attack, yet a set trigger still wins over a true bool. One test reaches the attack clip by
    // its index 1, so this order matters.
    a.clips = {walk, attack, idle};
    o.SetActive(true);
    return {o, a};
}

TEST(Animator, ParametersOfBothKindsAndUndeclaredNames) {
    World w;
    auto v = MakeVillain(w);
    Animator& a = v.anim;
    EXPECT_FALSE(a.GetBool("walk"));
    a.SetBool("walk", true);
    EXPECT_TRUE(a.GetBool("walk"));
    // Parameter returns an optional, which lets a caller tell a false value from a name that was
    // not declared; GetBool gives false for both.
    EXPECT_EQ(a.Parameter("walk"), std::optional<bool>(true));
    a.SetBool("walk", false);
    EXPECT_FALSE(a.GetBool("walk"));

    EXPECT_FALSE(a.GetTrigger("Attack"));
    a.SetTrigger("Attack");
    EXPECT_TRUE(a.GetTrigger("Attack"));
    EXPECT_EQ(a.Parameter("Attack"), std::optional<bool>(true));
    a.ResetTrigger("Attack");
    EXPECT_FALSE(a.GetTrigger("Attack"));

    // Undeclared names and kind mix-ups change nothing and are reported once per name.
    EXPECT_EQ(a.Parameter("jump"), std::nullopt);
    // Called twice to show that the repeated mistake adds no second line to the log.
    a.SetBool("jump", true);
    a.SetBool("jump", true);
    // "walk" is declared as a bool, so setting it as a trigger is refused and must not turn the
    // bool on either.
    a.SetTrigger("walk");
    EXPECT_FALSE(a.GetBool("jump"));
    EXPECT_FALSE(a.GetTrigger("walk"));
    EXPECT_FALSE(a.GetBool("walk"));
    EXPECT_EQ(w.CountLogged("Animator on Bear: SetBool of undeclared parameter \"jump\" ignored"), 1);
    EXPECT_TRUE(w.Logged("Animator on Bear: SetTrigger of parameter of the other kind \"walk\" ignored"));
}

// Game code may edit the declared list in place; every lookup follows the list as it is now.
TEST(Animator, LookupsFollowTheParameterListAsItIsEdited) {
    World w;
    Animator& a = MakeVillain(w).anim;
    EXPECT_EQ(a.Parameter("run"), std::optional<bool>(false));
    a.parameters[1].name = "sprint";  // renamed, same length
    EXPECT_EQ(a.Parameter("run"), std::nullopt);
    a.SetBool("sprint", true);
    EXPECT_EQ(a.Parameter("sprint"), std::optional<bool>(true));
    // The values stay where they are declared: swapping two names swaps what they read.
    std::swap(a.parameters[0].name, a.parameters[1].name);
    EXPECT_EQ(a.Parameter("walk"), std::optional<bool>(true));
    EXPECT_EQ(a.Parameter("sprint"), std::optional<bool>(false));
    a.parameters.push_back({"jump", AnimParamKind::Bool, true});
    EXPECT_EQ(a.Parameter("jump"), std::optional<bool>(true));
}

TEST(Animator, DeclaredDefaultsAreTheStartingValues) {
    World w;
    GameObject& o = w.Object("Door");
    o.SetActive(false);
    auto& a = o.AddComponent<Animator>();
    a.parameters = {{"DoorOpen", AnimParamKind::Bool, true}, {"Knock", AnimParamKind::Trigger, true}};
    o.SetActive(true);
    EXPECT_TRUE(a.GetBool("DoorOpen"));
    EXPECT_TRUE(a.GetTrigger("Knock"));  // no clip takes it, so it stays set
    w.Frames(3);
    EXPECT_TRUE(a.GetTrigger("Knock"));
}

// Follows two strikes in frames of 0.1 s. The first clip starts at 0.2 s and ends at 1.2 s, the
// second runs from there to 2.2 s, and the bool clip gets its turn only after that.
TEST(Animator, TriggerIsConsumedOnceAndItsClipPlaysOnceToTheEnd) {
    World w;
    auto v = MakeVillain(w);
    Animator& a = v.anim;
    w.Frames(1, 0.1);
    EXPECT_EQ(a.currentClip(), "Idle");

    a.SetTrigger("Attack");
    w.Frames(1, 0.1);  // starts in the frame ending at 0.2 s
    EXPECT_EQ(a.currentClip(), "Attack");
    EXPECT_FALSE(a.GetTrigger("Attack"));  // taken by the clip

    // A bool cannot cut the strike short, and a new trigger waits for the clip's end.
    a.SetBool("walk", true);
    w.Frames(3, 0.1);
    // Set at 0.5 s, in the middle of the first strike. It stays set until the clip ends, and then
    // it is taken ahead of the bool.
    a.SetTrigger("Attack");
    w.Frames(2, 0.1);
    EXPECT_EQ(a.currentClip(), "Attack");
    EXPECT_TRUE(a.GetTrigger("Attack"));
    w.Frames(5, 0.1);  // the clip reaches its end at 1.2 s: the waiting trigger starts it again
    EXPECT_EQ(a.currentClip(), "Attack");
    EXPECT_FALSE(a.GetTrigger("Attack"));
    // These frames lead to 2.3 s, one frame past the end of the second strike.
    w.Frames(11, 0.1);
    EXPECT_EQ(a.currentClip(), "Walk");  // back to the bool clip, with no trigger left
    // Clip time 0.25 falls at 0.45 s and is reported in the frame that ends at 0.50 s; for the
    // second strike, 1.45 s becomes 1.50 s.
    EXPECT_EQ(w.CountLogged("Bear on @0.50"), 1);
    EXPECT_EQ(w.CountLogged("Bear on @1.50"), 1);
    int strikes = 0;
    // Counts the lines that begin with "Bear on" whatever their time, so an extra strike at an
    // unexpected moment is caught too.
    for (const auto& line : w.log()) strikes += line.rfind("Bear on", 0) == 0;
    EXPECT_EQ(strikes, 2);
}

TEST(Animator, TriggerClipMarkedToLoopStillPlaysOnce) {
    World w;
    auto v = MakeVillain(w);
    // Index 1 is the attack clip in the list MakeVillain builds.
    v.anim.clips[1].loop = true;
    v.anim.SetTrigger("Attack");
    // The clip runs from 0.1 s to 1.1 s. Had it looped, a second strike would have come by 1.4 s,
    // so 1.5 s is long enough to see one.
    w.Frames(15, 0.1);
    EXPECT_EQ(v.anim.currentClip(), "Idle");
    int strikes = 0;
    for (const auto& line : w.log()) strikes += line.rfind("Bear on", 0) == 0;
    EXPECT_EQ(strikes, 1);
}

TEST(Animator, EventsFireAtTheirTimesInScaledTime) {
    // Frames of 0.05 s of scaled time, whatever the scale: the clip starts in the first frame
    // (0.05 s) and its events come 0.25 and 0.75 clip seconds later.
    for (double scale : {1.0, 0.5, 2.0}) {
        World w;
        auto v = MakeVillain(w);
        w->time().timeScale = scale;
        v.anim.SetTrigger("Attack");
        // The step given is unscaled time, so dividing by the scale keeps the scaled step at 0.05
        // s: a scale of 0.5 takes steps of 0.1 s and a scale of 2 steps of 0.025 s.
        w.Frames(40, 0.05 / scale);
        EXPECT_EQ(w.CountLogged("Bear on @0.30"), 1) << "scale " << scale;
        EXPECT_EQ(w.CountLogged("Bear off @0.80"), 1) << "scale " << scale;
        // On comes before off although the designer wrote them the other way round.
        const auto& log = w.log();
        // Compares positions in the log, since the two times alone would not prove the order of
        // the calls.
        EXPECT_LT(std::find(log.begin(), log.end(), "Bear on @0.30"),
                  std::find(log.begin(), log.end(), "Bear off @0.80"));
    }
}

TEST(Animator, NothingPlaysWhileTimeIsFrozenOrTheAnimatorIsOff) {
    World w;
    auto v = MakeVillain(w);
    w.Frames(1, 0.1);
    v.anim.SetTrigger("Attack");
    w->time().timeScale = 0.0;
    // Choosing a clip does not depend on time passing, so the trigger is taken even at a scale of
    // 0. The engine's time stays at 0.1 s throughout.
    w.Frames(60, 0.1);  // the clip starts (time 0) but does not advance
    EXPECT_EQ(v.anim.currentClip(), "Attack");
    EXPECT_FLOAT_EQ(v.anim.clipTime(), 0.0f);
    EXPECT_FALSE(w.LoggedContaining("Bear on"));
    w->time().timeScale = 1.0;
    v.anim.SetEnabled(false);
    // Time now runs from 0.1 s to 1.1 s with the animator off. The clip stays at 0 and does not
    // catch up later.
    w.Frames(10, 0.1);
    EXPECT_FALSE(w.LoggedContaining("Bear on"));
    // Turning the animator on again continues the same clip from where it stood; the trigger need
    // not be set a second time.
    v.anim.SetEnabled(true);
    w.Frames(3, 0.1);  // 0.1 s of clip per frame from 1.1 s on: 0.25 is passed at 1.4 s
    EXPECT_TRUE(w.Logged("Bear on @1.40"));
}

TEST(Animator, BoolClipLoopsWhileTheParameterHoldsItsValue) {
    World w;
    auto v = MakeVillain(w);
    v.anim.SetBool("walk", true);
    w.Frames(10, 0.1);  // starts at 0.1 s, passes its start again at 0.6 s
    EXPECT_EQ(v.anim.currentClip(), "Walk");
    EXPECT_EQ(w.CountLogged("Bear step @0.10"), 1);
    EXPECT_EQ(w.CountLogged("Bear step @0.60"), 1);
    // Cleared at 1.0 s, before the loop would come round again at 1.1 s. The next frame goes over
    // to Idle, so no third step is heard.
    v.anim.SetBool("walk", false);
    w.Frames(10, 0.1);
    EXPECT_EQ(v.anim.currentClip(), "Idle");
    int steps = 0;
    for (const auto& line : w.log()) steps += line.rfind("Bear step", 0) == 0;
    EXPECT_EQ(steps, 2);
}

// Two events share one time, and the first of them cannot be delivered. The failure is written to
// the log and the second event still reaches its target.
TEST(Animator, EventOnATargetObjectAndAFailingEventKeepTheOthers) {
    World w;
    GameObject& point = w.Object("AttackPoint");
    point.AddComponent<AnimEventProbe>();
    GameObject& o = w.Object("Bear");
    o.SetActive(false);
    auto& a = o.AddComponent<Animator>();
    a.parameters = {{"Attack", AnimParamKind::Trigger, false}};
    AnimClip clip;
    clip.name = "Attack";
    clip.param = "Attack";
    clip.length = 0.5f;
    AnimEvent onPoint = Event(0.1f, "TurnOnAttackPoint");
    // With a target set, the component is looked up on that object in place of the animator's own.
    onPoint.target = &point;
    AnimEvent missing = Event(0.1f, "TurnOffAttackPoint");  // the Bear has no probe
    // The failing event is listed first, so a player that gave up at the first error would miss
    // the other one.
    clip.events = {missing, onPoint};
    a.clips = {clip};
    o.SetActive(true);
    a.SetTrigger("Attack");
    w.Frames(5, 0.1);
    // The clip starts in the frame ending at 0.1 s, so the event at 0.1 s of clip time comes at
    // 0.2 s.
    EXPECT_TRUE(w.Logged("AttackPoint on @0.20"));
    EXPECT_TRUE(
        w.Logged("error: object Bear has no AnimEventProbe (Animator.event TurnOffAttackPoint on Bear)"));
}

TEST(Animator, KeyframedChildMovesOverTheClipAndHoldsItsLastPose) {
    World w;
    GameObject& door = w.Object("Door");
    // The parent is moved away from the origin so that the checks below can tell local poses from
    // world positions.
    door.transform().SetPosition({3.0f, 0.0f, 0.0f});
    GameObject& leaf = w.Object("Leaf", &door);
    door.SetActive(false);
    auto& a = door.AddComponent<Animator>();
    a.parameters = {{"DoorOpen", AnimParamKind::Bool, false}};
    AnimClip open;
    open.name = "Open";
    open.param = "DoorOpen";
    open.length = 1.0f;
    AnimTrack swing;
    swing.target = &leaf;
    swing.property = AnimProperty::Rotation;
    // The start rotation is left at its default of no turn, so the track runs from 0 to 90 degrees
    // about Y.
    swing.to = {0.0f, 90.0f, 0.0f};
    AnimTrack slide;
    slide.target = &leaf;
    slide.property = AnimProperty::Position;
    slide.from = {0.5f, 0.0f, 0.0f};
    slide.to = {0.5f, 1.0f, 0.0f};
    open.tracks = {swing, slide};
    a.clips = {open};
    door.SetActive(true);

    w.Frames(2, 0.25);
    EXPECT_EQ(leaf.transform().localPosition(), Vec3(0.0f));  // nothing plays while DoorOpen is false
    a.SetBool("DoorOpen", true);
    w.Frames(1, 0.25);  // starts: the from pose
    // The track writes a local x of 0.5, and the door's own 3 brings the world position to 3.5.
    EXPECT_NEAR(leaf.transform().position().x, 3.5f, 1e-5f);
    EXPECT_NEAR(leaf.transform().position().y, 0.0f, 1e-5f);
    // Two steps of 0.25 s reach 0.5 of the 1 second clip: 45 of 90 degrees, and a height of 0.5.
    w.Frames(2, 0.25);  // half way
    EXPECT_NEAR(EulerDegreesFromQuat(leaf.transform().localRotation()).y, 45.0f, 1e-3f);
    EXPECT_NEAR(leaf.transform().position().y, 0.5f, 1e-5f);
    // Checks the direction of the turn and not just its size: forward swings towards positive x,
    // and at 45 degrees the dot product is about 0.707.
    EXPECT_NEAR(glm::dot(leaf.transform().forward(), Vec3(1, 0, 0)), std::cos(glm::radians(45.0f)), 1e-4f);
    EXPECT_TRUE(a.playing());
    w.Frames(6, 0.25);  // past the end: held open
    EXPECT_EQ(a.currentClip(), "Open");
    // A clip that has reached its end is still the current clip while its bool holds, but it no
    // longer counts as playing.
    EXPECT_FALSE(a.playing());
    EXPECT_NEAR(EulerDegreesFromQuat(leaf.transform().localRotation()).y, 90.0f, 1e-3f);
    EXPECT_NEAR(leaf.transform().position().y, 1.0f, 1e-5f);
    a.SetBool("DoorOpen", false);
    w.Frames(2, 0.25);
    // There is no clip without a parameter to fall back on here, so the name is empty once the
    // bool is false.
    EXPECT_EQ(a.currentClip(), "");
    EXPECT_NEAR(leaf.transform().position().y, 1.0f, 1e-5f);  // keeps its last pose
}

TEST(Animator, SceneFileDeclaresParametersClipsEventsAndTracks) {
    World w;
    // The parameter "walk" gives no kind and is used as a bool below, while "./Arm" is a path that
    // starts at the animator's own object.
    const Json scene = Json::parse(R"({
      "objects": [
        { "name": "Bear", "components": [
            { "type": "AnimEventProbe" },
            { "type": "Animator", "fields": {
                "parameters": [ { "name": "walk" }, { "name": "Attack", "kind": "Trigger" } ],
                "clips": [
                  { "name": "Attack", "param": "Attack", "length": 0.5,
                    "events": [ { "time": 0.2, "component": "AnimEventProbe", "operation": "Mark",
                                  "args": ["strike"] } ] },
                  { "name": "Swing", "param": "walk", "length": 1,
                    "tracks": [ { "target": "./Arm", "property": "Rotation", "to": [0, 0, 30] } ] } ] } } ],
          "children": [ { "name": "Arm" } ] } ]
    })");
    // The builder refers to the parsed scene and does not copy it, so the JSON must still exist
    // when StartWith builds the scene.
    w->RegisterScene("S", [&](Engine& e, StagedScene& s) { BuildSceneFromJson(e, scene, "S.json", "", s); });
    w->StartWith("S");
    auto* a = w->FindPath("Bear")->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    a->SetTrigger("Attack");
    w.Frames(5, 0.1);
    // Started in the frame ending at 0.1 s, plus 0.2 s of clip time.
    EXPECT_TRUE(w.Logged("Bear strike @0.30"));
    a->SetBool("walk", true);
    // The attack ends at 0.6 s, where Swing starts from 0. At 1.1 s it has played half of its
    // second, which gives 15 of 30 degrees.
    w.Frames(6, 0.1);
    EXPECT_EQ(a->currentClip(), "Swing");
    EXPECT_NEAR(EulerDegreesFromQuat(w->FindPath("Bear/Arm")->transform().localRotation()).z, 15.0f, 1e-3f);
}

// Calls the check directly on an object full of mistakes. All of them are gathered in one pass,
// whereas loading a scene file throws at the first.
TEST(Animator, SceneChecksRefuseBadClips) {
    World w;
    GameObject& o = w.Object("Bear");
    o.SetActive(false);
    auto& a = o.AddComponent<Animator>();
    a.parameters = {{"walk", AnimParamKind::Bool, false}, {"walk", AnimParamKind::Bool, false}};
    AnimClip unknownParam;
    // Refers to a parameter this object does not declare, since both of its declarations are
    // "walk".
    unknownParam.param = "run";
    AnimClip emptyLoop;
    emptyLoop.loop = true;
    // A looping clip needs a length above 0.
    emptyLoop.length = 0.0f;
    AnimClip badEvents;
    AnimEvent noClass = Event(0.5f, "Mark", {"x"});
    noClass.component = "NoSuchClass";
    // One mistake for each event: a time past the clip's end, a class that does not exist, an
    // operation the probe lacks, and a call without the argument that Mark takes.
    badEvents.events = {Event(2.0f, "Mark", {"x"}), noClass, Event(0.5f, "Jump"), Event(0.5f, "Mark")};
    AnimClip noTarget;
    noTarget.tracks = {AnimTrack{}};
    a.clips = {unknownParam, emptyLoop, badEvents, noTarget};
    std::vector<std::string> problems;
    a.OnValidate(problems);
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    for (const char* part :
         {"declared twice", "no parameter \"run\"", "length must be above 0", "lies outside the clip",
          "no component class \"NoSuchClass\"", "has no operation \"Jump\"", "takes 1 argument(s), given 0",
          "a track has no target"})
        EXPECT_NE(all.find(part), std::string::npos) << part << " in:\n" << all;

    // In a scene file the first problem refuses the file.
    const Json scene = Json::parse(R"({
      "objects": [ { "name": "Bear", "components": [ { "type": "Animator", "fields": {
          "parameters": [ { "name": "Attack", "kind": "Trigger" } ],
          "clips": [ { "name": "Attack", "param": "Attack", "events": [
              { "time": 0.5, "component": "AnimEventProbe", "operation": "TurnOnAttackPont" } ] } ] } } ] } ]
    })");
    StagedScene staged;
    std::string what;
    try {
        BuildSceneFromJson(w.engine(), scene, "S.json", "", staged);
    } catch (const SceneError& e) {
        what = e.what();
    }
    // The error names the file and the JSON path of the component. The event at fault is known
    // from the rest of the message.
    EXPECT_NE(what.find("S.json: /objects/0/components/0"), std::string::npos) << what;
    EXPECT_NE(what.find("has no operation \"TurnOnAttackPont\""), std::string::npos) << what;
}

// The script driver's `expect anim PATH PARAM VALUE` reads parameters of either kind.
TEST(Animator, ScriptExpectationReadsParameters) {
    World w;
    auto v = MakeVillain(w);
    Options options;
    // Runs a script text on the same engine and returns the driver's exit code, 0 when the
    // expectations hold. A new driver is made for each call, but the animator's state carries over
    // from one to the next.
    auto run = [&](const std::string& text, std::string* out = nullptr) {
        std::string said;
        // The name given to the parser is what messages print before the line number, as in
        // "t.script:1".
        script::Driver d(w.engine(), options, script::ParseScript(text, "t.script"),
                         [&](const std::string& line) { said += line + "\n"; });
        const int code = d.Run();
        if (out) *out = said;
        return code;
    };
    EXPECT_EQ(run("expect anim Bear walk false\nexpect anim Bear Attack false\n"), 0);
    v.anim.SetBool("walk", true);
    v.anim.SetTrigger("Attack");
    EXPECT_EQ(run("expect anim Bear walk true\nexpect anim Bear Attack true\n"), 0);
    // The trigger reads true until a clip takes it in the next frame.
    EXPECT_EQ(run("frames 1\nexpect anim Bear Attack false\n"), 0);
    std::string out;
    EXPECT_EQ(run("expect anim Bear walk false\n", &out), 1);
    EXPECT_NE(out.find("t.script:1: expected animator parameter \"walk\" of Bear = false, found true"),
              std::string::npos)
        << out;
    // An undeclared parameter fails the expectation with its own wording and is not read as false.
    EXPECT_EQ(run("expect anim Bear jump true\n", &out), 1);
    EXPECT_NE(out.find("found no such parameter"), std::string::npos) << out;
}

}  // namespace
}  // namespace dh
