// The particles an effect keeps in the air: how many, where, for how long, and that they are the
// same in every run without taking numbers from the game's generator.

#include "platform/particles.h"

#include <cmath>

#include "fixture.h"

namespace dh {
namespace {

struct Fx {
    test::World w;
    GameObject* object = nullptr;
    ParticleEffect* fx = nullptr;
    explicit Fx(Vec3 at = {2.0f, 1.0f, -3.0f}) {
        object = &w.Object("Steam");
        object->transform().SetPosition(at);
        fx = &object->AddComponent<ParticleEffect>();
        fx->rate = 30.0f;
        fx->lifetime = 1.0f;
        fx->spread = 0.8f;
    }
};

TEST(ParticleSimulation, EmitsAtItsRateAndKeepsEachParticleForItsLifetimeWithinItsSpread) {
    Fx f;
    f.w.Seconds(0.5);
    EXPECT_NEAR(static_cast<double>(f.fx->particles().size()), 15.0, 1.0);
    f.w.Seconds(2.0);
    // In the steady state a lifetime's worth is in the air.
    EXPECT_NEAR(static_cast<double>(f.fx->particles().size()), 30.0, 1.0);
    const Vec3 origin = f.object->transform().position();
    float prevAge = 1e9f;
    bool moved = false;
    for (const auto& p : f.fx->particles()) {
        EXPECT_LT(p.age, f.fx->lifetime);
        EXPECT_LE(p.age, prevAge) << "not oldest first";
        prevAge = p.age;
        EXPECT_LE(glm::length(p.position - origin), f.fx->spread + 1e-4f);
        moved = moved || glm::length(p.position - origin) > 0.3f;
    }
    EXPECT_TRUE(moved) << "the particles stay on the object";

    // Stopped: no new ones, the last ones gone a lifetime later.
    f.fx->Stop();
    f.w.Seconds(0.5);
    EXPECT_GT(f.fx->particles().size(), 0u);
    EXPECT_LT(f.fx->particles().size(), 20u);
    f.w.Seconds(0.55);
    EXPECT_TRUE(f.fx->particles().empty());
    EXPECT_FALSE(f.fx->isAlive());
}

TEST(ParticleSimulation, DriftCarriesThemAndGravityBendsTheirPath) {
    // A stream: leaving sideways at 1 m/s and falling under 2 m/s^2, with no spread of its own.
    Fx f({0.0f, 3.0f, 0.0f});
    f.fx->spread = 0.0f;
    f.fx->drift = {1.0f, 0.0f, 0.0f};
    f.fx->gravity = {0.0f, -2.0f, 0.0f};
    f.w.Seconds(2.0);
    ASSERT_GT(f.fx->particles().size(), 20u);
    for (const auto& p : f.fx->particles()) {
        EXPECT_NEAR(p.position.x, p.age, 0.02f);
        EXPECT_NEAR(p.position.y, 3.0f - p.age * p.age, 0.05f);
        EXPECT_NEAR(p.position.z, 0.0f, 1e-5f);
    }
}

TEST(ParticleSimulation, FrozenTimeHoldsThemAndHidingTheObjectClearsThem) {
    Fx f;
    f.w.Seconds(0.5);
    const auto before = f.fx->particles();
    ASSERT_FALSE(before.empty());
    f.w->time().timeScale = 0.0;
    f.w.Frames(30);
    ASSERT_EQ(f.fx->particles().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(f.fx->particles()[i].age, before[i].age);
        EXPECT_EQ(f.fx->particles()[i].position, before[i].position);
    }
    f.w->time().timeScale = 1.0;
    f.object->SetActive(false);
    EXPECT_TRUE(f.fx->particles().empty());
}

TEST(ParticleSimulation, SameParticlesEveryRunAndTheGamesGeneratorUntouched) {
    Fx a, b;
    a.w->random().Seed(7);
    b.w->random().Seed(7);
    a.w.Seconds(1.3);
    b.w.Seconds(1.3);
    ASSERT_EQ(a.fx->particles().size(), b.fx->particles().size());
    for (std::size_t i = 0; i < a.fx->particles().size(); ++i)
        EXPECT_EQ(a.fx->particles()[i].position, b.fx->particles()[i].position);

    // A world without the effect draws the same numbers afterwards.
    test::World plain;
    plain->random().Seed(7);
    plain.Seconds(1.3);
    EXPECT_EQ(a.w->random().Range(0, 1 << 30), plain->random().Range(0, 1 << 30));
}

TEST(ParticleSimulation, APrewarmedEffectIsInItsSteadyStateOnItsFirstFrame) {
    // Switched on as a cut scene switches on a fire: hidden, set up, shown.
    const auto lit = [](Fx& f, float prewarm) {
        f.object->SetActive(false);
        f.fx->drift = {0.0f, 1.0f, 0.0f};
        f.fx->prewarmSeconds = prewarm;
        f.object->SetActive(true);
        f.w.Frames(1);
    };
    Fx cold, warm, again;
    lit(cold, 0.0f);
    lit(warm, 5.0f);
    lit(again, 5.0f);
    EXPECT_LE(cold.fx->particles().size(), 2u) << "without a pre-warm an effect starts from nothing";
    // A lifetime's worth, from just born to about to die.
    EXPECT_NEAR(static_cast<double>(warm.fx->particles().size()), 30.0, 1.0);
    EXPECT_GT(warm.fx->particles().front().age, 0.95f);
    EXPECT_LT(warm.fx->particles().back().age, 0.05f);
    EXPECT_DOUBLE_EQ(warm.fx->time(), again.fx->time());
    EXPECT_LT(warm.fx->time(), 0.1) << "the clock starts at zero";
    ASSERT_EQ(warm.fx->particles().size(), again.fx->particles().size());
    for (std::size_t i = 0; i < warm.fx->particles().size(); ++i)
        EXPECT_EQ(warm.fx->particles()[i].position, again.fx->particles()[i].position);

    // It goes on as an effect that had been emitting all along: the same count a lifetime later.
    warm.w.Seconds(1.5);
    EXPECT_NEAR(static_cast<double>(warm.fx->particles().size()), 30.0, 1.0);

    // A short effect that does not loop is warmed by no more than it emits.
    Fx puff;
    puff.fx->loop = false;
    puff.fx->duration = 0.3f;
    lit(puff, 5.0f);
    EXPECT_NEAR(static_cast<double>(puff.fx->particles().size()), 9.0, 1.5);

    // A restart while the last particles still fade adds no second warm-up on top of them.
    warm.fx->Stop();
    warm.w.Seconds(0.2);
    const std::size_t fading = warm.fx->particles().size();
    warm.fx->Play();
    EXPECT_EQ(warm.fx->particles().size(), fading);
}

TEST(ParticleSimulation, AHugeRateKeepsTheCap) {
    Fx f;
    f.fx->rate = 1e7f;
    f.w.Frames(3);
    EXPECT_EQ(f.fx->particles().size(), ParticleEffect::kMaxParticles);
}

}  // namespace
}  // namespace dh
