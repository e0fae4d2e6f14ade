// The engine's rules: creation phases, frames, routines, the failure rule, destroys and scenes.

#include <string>
#include <vector>

#include "engine/prefs_store.h"
#include "fixture.h"
#include "platform/reflect.h"

namespace dh {

// Writes each hook it hears to the log as "<name>.<hook>".
class Probe : public Component {
public:
    std::string label = "probe";
    Ref<GameObject> other;
    int32_t updates = 0;
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override { Say("Start"); }
    void Update() override { ++updates; }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }
    void Poke() { Say("Poke"); }
    void UseOther() {
        Say("before");
        other->SetActive(false);
        Say("after");
    }
    Routine Ticker() {
        for (int i = 1;; ++i) {
            co_await Wait(1.0);
            Say("tick " + std::to_string(i));
        }
    }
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

class EarlyProbe : public Probe {};

// Says which phase of the frame it is heard in; destroys `victim` in its second Update.
class PhaseProbe : public Component {
public:
    Ref<GameObject> victim;
    void Start() override {
        Say("start");
        StartRoutine("Resume");
    }
    void Update() override {
        Say("update");
        if (++updates_ == 2) engine().Destroy(*victim);
    }
    Routine Resume() {
        for (;;) {
            co_await NextFrame();
            Say("routine");
        }
    }
    void Say(const std::string& what) { engine().log().Write(what); }

private:
    int updates_ = 0;
};

// A store that tells the log when it is asked to commit with something changed.
class LoggedPrefs final : public PrefStore {
public:
    explicit LoggedPrefs(Log& log) : log_(log), values_(MakeMemoryPrefStore()) {}
    int32_t GetInt(const std::string& key, int32_t fallback) const override { return values_->GetInt(key, fallback); }
    std::optional<int32_t> Find(const std::string& key) const override { return values_->Find(key); }
    bool HasKey(const std::string& key) const override { return values_->HasKey(key); }
    void SetInt(const std::string& key, int32_t value) override {
        values_->SetInt(key, value);
        changed_ = true;
    }
    void DeleteAll() override {
        values_->DeleteAll();
        changed_ = true;
    }
    void Commit() override {
        if (changed_) log_.Write("commit");
        changed_ = false;
    }
    std::vector<std::string> Keys() const override { return values_->Keys(); }

private:
    Log& log_;
    std::unique_ptr<PrefStore> values_;
    bool changed_ = false;
};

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

DH_SELF_REGISTERED_COMPONENT(PhaseProbe) {
    c.Field("victim", &PhaseProbe::victim);
    c.Routine("Resume", &PhaseProbe::Resume);
}

DH_SELF_REGISTERED_COMPONENT(EarlyProbe) {
    c.Order(-10);
    c.Field("label", &Probe::label);
}

namespace {

using test::World;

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
        s.roots.push_back(std::move(a));
        s.roots.push_back(std::move(b));
    });
    w->StartWith("S");
    // Every first phase of the load runs before any enable notice.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable"}));
    w.Frames(1);
    // The earlier execution order starts first, whatever the scene order.
    EXPECT_EQ(w.log()[4], "b.Start");
    EXPECT_EQ(w.log()[5], "a.Start");
}

// One frame's phases in their order: starts, queued actions (script commands, touches), Update,
// routines, end-of-frame destroys, the runner's hooks, and last the commit of what the frame wrote
// to the preference store (none when it wrote nothing).
TEST(EngineLifecycle, AFrameRunsItsPhasesInOrderAndCommitsLast) {
    World w;
    w->SetPrefs(std::make_unique<LoggedPrefs>(w->log()));
    auto& victim = w.Object("victim");
    AddProbe(victim, "victim");
    w.Frames(1);
    w->log().Clear();
    auto& probe = w.Object("probe").AddComponent<PhaseProbe>();
    probe.victim = &victim;
    w->OnEndOfFrame([&w] { w->log().Write("end of frame"); });
    w->Queue([&w] {
        w->log().Write("queued");
        w->prefs().SetInt("Skip", 1);
    });
    w.Frames(1);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"start", "queued", "update", "end of frame", "commit"}));
    w->log().Clear();
    w->Queue([&w] { w->log().Write("queued"); });
    w->prefs().SetInt("Skip", 2);  // between frames, as a script's pref set would without its commit
    w.Frames(1);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"queued", "update", "routine", "victim.OnDisable",
                                                 "victim.OnDestroy", "end of frame", "commit"}));
    w->log().Clear();
    w.Frames(1);  // nothing written: nothing committed
    EXPECT_EQ(w.log(), (std::vector<std::string>{"update", "routine", "end of frame"}));
}

TEST(EngineLifecycle, InactiveObjectsWakeWhenActivated) {
    World w;
    auto& root = w.Object("root");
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
    EXPECT_EQ(p.updates, before + 300);
    w->time().timeScale = 1.0;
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
    EXPECT_EQ(w->activeScene(), "One");
    EXPECT_NE(w->FindPath("one"), nullptr);
    w.Frames(1);
    EXPECT_EQ(w->activeScene(), "Two");
    EXPECT_EQ(w->FindPath("one"), nullptr);
    EXPECT_NE(w->FindPath("two"), nullptr);
    EXPECT_EQ(w->FindPath("keeper"), &keeper);
    EXPECT_TRUE(w.Logged("one.OnDestroy"));
    EXPECT_TRUE(w.Logged("two.Awake"));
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
