// The engine's rules: creation phases, frames, routines, the failure rule, destroys and scenes.

#include <string>
#include <vector>

#include "fixture.h"
#include "platform/reflect.h"

namespace dh {

// Writes each hook it hears to the log as "<name>.<hook>".
class Probe : public Component {
public:
    // Prefix of each line this probe logs; tests with more than one probe give each its own label
    // to tell the lines apart.
    std::string label = "probe";
    // Stays unset unless a test assigns it, so that UseOther and Broken run into the failure rule
    // at the arrow.
    Ref<GameObject> other;
    // Counted but not logged, so per-frame calls don't disturb the tests that look at fixed log
    // positions or at the last line.
    int32_t updates = 0;
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override { Say("Start"); }
    void Update() override { ++updates; }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }
    void Poke() { Say("Poke"); }
    // The two log lines bracket the use of other: "before" without "after" shows that the
    // operation stopped at that use and kept what it had done.
    void UseOther() {
        Say("before");
        other->SetActive(false);
        Say("after");
    }
    // The wait comes before the line, so "tick 1" is due one scaled second after the start. The
    // loop has no end of its own; StopRoutine or a destroy has to end it.
    Routine Ticker() {
        for (int i = 1;; ++i) {
            co_await Wait(1.0);
            Say("tick " + std::to_string(i));
        }
    }
    // Fails after its first resume rather than at the start, so the failure comes up while the
    // engine is running the routine in a frame.
    Routine Broken() {
        Say("step 1");
        co_await Wait(0.5);
        other->SetActive(false);
        Say("step 2");
    }
    Routine EachFrame() {
        for (;;) {
            co_await NextFrame();
            Say("frame");
        }
    }
    void Say(const std::string& what) { engine().log().Write(label + "." + what); }
};

// Adds no behaviour. The separate type exists to be registered with another execution order, -10.
class EarlyProbe : public Probe {};

DH_SELF_REGISTERED_COMPONENT(Probe) {
    c.Field("label", &Probe::label);
    c.Field("other", &Probe::other);
    c.Field("updates", &Probe::updates);
    c.Op("Poke", &Probe::Poke);
    c.Op("UseOther", &Probe::UseOther);
    c.Routine("Ticker", &Probe::Ticker);
    c.Routine("Broken", &Probe::Broken);
    c.Routine("EachFrame", &Probe::EachFrame);
}

DH_SELF_REGISTERED_COMPONENT(EarlyProbe) {
    c.Order(-10);
    c.Field("label", &Probe::label);
}

namespace {

using test::World;

// The label is set after AddComponent returns, so a hook that ran inside that call would log under
// the default "probe".
Probe& AddProbe(GameObject& o, const std::string& label) {
    auto& p = o.AddComponent<Probe>();
    p.label = label;
    return p;
}

TEST(EngineLifecycle, PhasesRunInOrderAndStartWaitsForTheFrame) {
    World w;
    w->RegisterScene("S", [](Engine& e, StagedScene& s) {
        auto a = std::make_unique<GameObject>(e, "a");
        a->AddComponent<Probe>().label = "a";
        auto b = std::make_unique<GameObject>(e, "b");
        b->AddComponent<EarlyProbe>().label = "b";
        // a goes in before b, so scene order and execution order disagree and the checks below can
        // tell which one each phase follows.
        s.roots.push_back(std::move(a));
        s.roots.push_back(std::move(b));
    });
    w->StartWith("S");
    // Every first phase of the load runs before any enable notice.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable"}));
    w.Frames(1);
    // The earlier execution order starts first, whatever the scene order.
    EXPECT_EQ(w.log()[4], "b.Start");
    // Indexes 4 and 5 come right after the four load entries, so this also shows that no Start ran
    // during the load.
    EXPECT_EQ(w.log()[5], "a.Start");
}

TEST(EngineLifecycle, InactiveObjectsWakeWhenActivated) {
    World w;
    auto& root = w.Object("root");
    // Switched off before the child and its probe exist, so the probe is added under an inactive
    // parent and nothing may wake yet.
    root.SetActive(false);
    auto& child = w.Object("child", &root);
    auto& p = AddProbe(child, "c");
    w.Frames(2);
    EXPECT_TRUE(w.log().empty());
    EXPECT_EQ(p.updates, 0);
    root.SetActive(true);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    w.Frames(1);
    EXPECT_EQ(w.log().back(), "c.Start");
    // Start and the first Update fall in the same frame, so a single frame after waking already
    // gives a count of 1.
    EXPECT_EQ(p.updates, 1);
    root.SetActive(false);
    EXPECT_EQ(w.log().back(), "c.OnDisable");
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
}

TEST(EngineLifecycle, RoutinesFreezeAtTimeScaleZeroWhileUpdateRuns) {
    World w;
    auto& p = AddProbe(w.Object("o"), "p");
    w.Frames(1);
    p.StartRoutine("Ticker");
    w.Seconds(1.0);
    EXPECT_TRUE(w.Logged("p.tick 1"));
    w->time().timeScale = 0.0;
    const int before = p.updates;
    w.Seconds(5.0);
    EXPECT_FALSE(w.Logged("p.tick 2"));
    // Five seconds at 60 frames a second make 300 updates: frames go on at scale zero, and just
    // the scaled waits stand still.
    EXPECT_EQ(p.updates, before + 300);
    w->time().timeScale = 1.0;
    // The wait for tick 2 began before the freeze and is kept, so at most one more scaled second
    // completes it.
    w.Seconds(1.0);
    EXPECT_TRUE(w.Logged("p.tick 2"));
    p.StopRoutine("Ticker");
    w.Seconds(3.0);
    EXPECT_FALSE(w.Logged("p.tick 3"));
}

TEST(EngineLifecycle, WaitEndsOnTheFrameItsTimeIsReached) {
    World w;
    auto& p = AddProbe(w.Object("o"), "p");
    p.StartRoutine("Ticker");
    // The wait is 60 frames long at 1/60 s each: after 59 it is still open, and the 60th ends it.
    w.Frames(59);
    EXPECT_FALSE(w.Logged("p.tick 1"));
    w.Frames(1);
    EXPECT_TRUE(w.Logged("p.tick 1"));
}

TEST(EngineLifecycle, NextFrameResumesEveryFrameEvenWhenFrozen) {
    World w;
    auto& p = AddProbe(w.Object("o"), "p");
    w->time().timeScale = 0.0;
    p.StartRoutine("EachFrame");
    w.Frames(3);
    EXPECT_EQ(w.CountLogged("p.frame"), 3);
}

TEST(EngineLifecycle, FailureRuleEndsTheHandlerAndKeepsEarlierEffects) {
    World w;
    auto& p = AddProbe(w.Object("holder"), "p");
    w.Frames(1);
    w->CallOperation(p, "UseOther");
    EXPECT_TRUE(w.Logged("p.before"));
    EXPECT_FALSE(w.Logged("p.after"));
    EXPECT_TRUE(w.Logged("error: field other is not assigned (Probe.UseOther on holder)"));

    auto& target = w.Object("target");
    p.other = &target;
    w->Destroy(target);
    // The destroy takes effect at the end of a frame, so one has to pass before the reference
    // reads as destroyed instead of unassigned.
    w.Frames(1);
    w->CallOperation(p, "UseOther");
    EXPECT_TRUE(w.LoggedContaining("error: field other refers to a destroyed object"));
}

TEST(EngineLifecycle, FailureInsideARoutineEndsOnlyThatRoutine) {
    World w;
    auto& p = AddProbe(w.Object("holder"), "p");
    p.StartRoutine("Broken");
    p.StartRoutine("Ticker");
    w.Seconds(2.0);
    EXPECT_TRUE(w.Logged("p.step 1"));
    EXPECT_FALSE(w.Logged("p.step 2"));
    // A count of exactly one shows that the failed routine isn't resumed and doesn't fail again in
    // later frames.
    EXPECT_EQ(w.CountLogged("error: field other is not assigned (Probe.Broken on holder)"), 1);
    EXPECT_TRUE(w.Logged("p.tick 2"));
    EXPECT_FALSE(p.IsRoutineRunning("Broken"));
}

TEST(EngineLifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    World w;
    auto& o = w.Object("doomed");
    auto& child = w.Object("kid", &o);
    AddProbe(child, "k");
    auto& p = AddProbe(o, "p");
    Ref<GameObject> ref(&o);
    w.Frames(1);
    // Started so that the last check can show the destroy ending it: its first tick would be due
    // within the two seconds run there.
    p.StartRoutine("Ticker");
    w->Destroy(o);
    EXPECT_TRUE(ref.IsSet());
    EXPECT_EQ(w->FindPath("doomed/kid"), &child);
    w.Frames(1);
    EXPECT_FALSE(ref.IsSet());
    EXPECT_EQ(w->FindPath("doomed"), nullptr);
    EXPECT_TRUE(w.Logged("p.OnDestroy"));
    EXPECT_TRUE(w.Logged("k.OnDestroy"));
    w.Seconds(2.0);
    EXPECT_FALSE(w.Logged("p.tick 1"));
}

TEST(EngineLifecycle, InvokeCallsAnOperationByNameAfterScaledDelay) {
    World w;
    auto& p = AddProbe(w.Object("o"), "p");
    p.Invoke("Poke", 3.0);
    EXPECT_TRUE(p.IsInvoking("Poke"));
    w.Seconds(2.9);
    EXPECT_FALSE(w.Logged("p.Poke"));
    // 2.9 s and then 0.2 s put one check on each side of the 3 s delay without resting on the
    // exact frame it ends in.
    w.Seconds(0.2);
    EXPECT_EQ(w.CountLogged("p.Poke"), 1);
    EXPECT_FALSE(p.IsInvoking("Poke"));
}

TEST(EngineLifecycle, FindWithTagSeesInactiveObjectsInSceneOrder) {
    World w;
    auto& hidden = w.Object("first");
    hidden.SetTag("Player");
    hidden.SetActive(false);
    w.Object("second").SetTag("Player");
    EXPECT_EQ(w->FindWithTag("Player"), &hidden);
    EXPECT_EQ(w->FindWithTag("Nobody"), nullptr);
}

TEST(EngineLifecycle, SceneLoadSwitchesAtEndOfFrameAndKeepsPersistentObjects) {
    World w;
    w->RegisterScene("One", [](Engine& e, StagedScene& s) {
        auto a = std::make_unique<GameObject>(e, "one");
        a->AddComponent<Probe>().label = "one";
        s.roots.push_back(std::move(a));
    });
    w->RegisterScene("Two", [](Engine& e, StagedScene& s) {
        auto a = std::make_unique<GameObject>(e, "two");
        a->AddComponent<Probe>().label = "two";
        s.roots.push_back(std::move(a));
    });
    w->StartWith("One");
    auto& keeper = w.Object("keeper");
    w->DontDestroyOnLoad(keeper);
    w.Frames(1);
    w->LoadScene("Two");
    // LoadScene just asks for the switch; the old scene stays findable until the frame ends.
    EXPECT_EQ(w->activeScene(), "One");
    EXPECT_NE(w->FindPath("one"), nullptr);
    w.Frames(1);
    EXPECT_EQ(w->activeScene(), "Two");
    EXPECT_EQ(w->FindPath("one"), nullptr);
    EXPECT_NE(w->FindPath("two"), nullptr);
    EXPECT_EQ(w->FindPath("keeper"), &keeper);
    EXPECT_TRUE(w.Logged("one.OnDestroy"));
    EXPECT_TRUE(w.Logged("two.Awake"));
    // The new scene wakes at the end of the switching frame, after that frame's starts, so its
    // Start falls in the next one.
    EXPECT_FALSE(w.Logged("two.Start"));
    w.Frames(1);
    EXPECT_TRUE(w.Logged("two.Start"));
}

TEST(EngineLifecycle, BackgroundLoadReportsProgressThenSwitches) {
    World w;
    w->RegisterScene("Far", [](Engine& e, StagedScene& s) { s.roots.push_back(std::make_unique<GameObject>(e, "far")); });
    auto load = w->LoadSceneAsync("Far");
    EXPECT_FALSE(load->isDone);
    std::vector<float> seen;
    // Five frames is a cap: a load that never ends fails the isDone check below instead of hanging
    // the test.
    for (int i = 0; i < 5 && !load->isDone; ++i) {
        w.Frames(1);
        seen.push_back(load->progress);
    }
    EXPECT_TRUE(load->isDone);
    EXPECT_GE(seen.size(), 2u);
    EXPECT_LT(seen.front(), 1.0f);
    EXPECT_EQ(w->activeScene(), "Far");
    EXPECT_NE(w->FindPath("far"), nullptr);
}

}  // namespace
}  // namespace dh
