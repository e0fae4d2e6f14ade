// Sounds placed for the listener (fall-off with distance, side, rate), and the components that
// play a level's sounds: footsteps by surface, the villain's breath, sting and heartbeat, doors by
// their animator parameters, and items as they are taken.

#include "engine/sound_cues.h"

#include <cmath>

#include "antagonists/BearController.h"
#include "engine/frontend_api/audio_mix.h"
#include "fixture.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace dh {
namespace {

const AudioListener kEars{true, {0, 0, 0}, {1, 0, 0}};

TEST(PlaceSound, FallsOffWithDistanceAndPansBySide) {
    struct Case {
        Vec3 at;
        float gain, pan;
    };
    // Range 1.5 to 20 m: full within 1.5 m, 1.5 / d beyond, fading out over the last quarter.
    const Case cases[] = {
        {{0, 0, 1}, 1.0f, 0.0f},            // ahead, close
        {{0, 0, -1.2f}, 1.0f, 0.0f},        // behind: centred, never flipped to a side
        {{6, 0, 0}, 0.25f, 1.0f},           // right
        {{-6, 0, 0}, 0.25f, -1.0f},         // left
        {{3, 0, 3}, 1.5f / std::sqrt(18.0f), 0.7071f},
        {{0, 3, 0}, 0.5f, 0.0f},            // overhead
        {{0.2f, 0, 0}, 1.0f, 0.4f},         // at the ears: leans less
        {{0, 0, 25}, 0.0f, 0.0f},           // beyond the range
    };
    for (const Case& c : cases) {
        const SoundPlacement p = PlaceSound(kEars, c.at, 1.5f, 20.0f, 1.0f);
        EXPECT_NEAR(p.gain, c.gain, 1e-3f) << c.at.x << "," << c.at.y << "," << c.at.z;
        EXPECT_NEAR(p.pan, c.pan, 1e-3f) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
    // The tail of the range fades smoothly to nothing, never rising on the way.
    float last = 1.0f;
    for (float d = 1.0f; d <= 20.0f; d += 0.25f) {
        const float g = PlaceSound(kEars, {0, 0, d}, 1.5f, 20.0f, 1.0f).gain;
        EXPECT_LE(g, last + 1e-6f) << d;
        last = g;
    }
    EXPECT_NEAR(PlaceSound(kEars, {0, 0, 19.9f}, 1.5f, 20.0f, 1.0f).gain, 0.0f, 0.002f);
    // Volume scales the level; with no listener a sound is heard at the ears.
    EXPECT_NEAR(PlaceSound(kEars, {0, 0, 1}, 1.5f, 20.0f, 0.4f).gain, 0.4f, 1e-6f);
    const SoundPlacement none = PlaceSound(AudioListener{}, {50, 0, 0}, 1.5f, 20.0f, 0.7f, 1.3f);
    EXPECT_EQ(none, (SoundPlacement{0.7f, 0.0f, 1.3f}));
}

TEST(PanGains, CentreKeepsTheLevelAndTheEdgesSilenceTheFarSide) {
    EXPECT_NEAR(PanGains(0.0f).first, 1.0f, 1e-6f);
    EXPECT_NEAR(PanGains(0.0f).second, 1.0f, 1e-6f);
    EXPECT_NEAR(PanGains(-1.0f).first, 1.0f, 1e-6f);
    EXPECT_NEAR(PanGains(-1.0f).second, 0.0f, 1e-6f);
    EXPECT_NEAR(PanGains(1.0f).first, 0.0f, 1e-6f);
    EXPECT_NEAR(PanGains(1.0f).second, 1.0f, 1e-6f);
    const auto [l, r] = PanGains(0.5f);
    EXPECT_LT(l, 1.0f);
    EXPECT_GT(l, 0.0f);
    EXPECT_FLOAT_EQ(r, 1.0f);
}

// A clip of 100 samples of 0.5 at 100 frames per second.
Mixer FlatMixer() {
    return Mixer(100, [](const std::string&) {
        auto c = std::make_shared<PcmClip>();
        c->rate = 100;
        c->samples.assign(100, 0.5f);
        return std::shared_ptr<const PcmClip>(c);
    });
}

TEST(MixerPlacement, PansGlidesToANewPlaceAndPlaysAtItsRate) {
    Mixer m = FlatMixer();
    m.Play(1, "flat", false, {1.0f, -1.0f, 1.0f});
    std::vector<float> out(20 * 2);
    m.Mix(out.data(), 20, 2);
    EXPECT_NEAR(out[0], 0.5f * 0.8f, 1e-6f) << "hard left: all on the left";
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);

    // Moved to the right: over the next block the left falls and the right rises, step by step.
    m.Place(1, {1.0f, 1.0f, 1.0f});
    m.Mix(out.data(), 20, 2);
    EXPECT_GT(out[0], out[2 * 10]);
    EXPECT_LT(out[1], out[2 * 10 + 1]);
    EXPECT_NEAR(out[2 * 19], 0.0f, 1e-6f);
    EXPECT_NEAR(out[2 * 19 + 1], 0.5f * 0.8f, 1e-6f);
    EXPECT_EQ(m.PlacementOf(1)->pan, 1.0f);

    // Twice the rate: the 100-sample clip is through in 50 frames.
    m.Play(2, "flat", false, {1.0f, 0.0f, 2.0f});
    std::vector<float> mono(60);
    Mixer solo = FlatMixer();
    solo.Play(2, "flat", false, {1.0f, 0.0f, 2.0f});
    solo.Mix(mono.data(), 60, 1);
    EXPECT_GT(mono[49], 0.0f);
    EXPECT_FLOAT_EQ(mono[50], 0.0f);
    EXPECT_FALSE(solo.IsSounding(2));
}

// A camera at the origin looking along +Z (right is +X), and a floor 40 m across.
struct Yard {
    test::World w;
    GameObject* ears = nullptr;
    explicit Yard(const std::string& floorMaterial = "") {
        GameObject& floor = w.Object("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {40, 1, 40};
        floor.AddComponent<Shape>().material = floorMaterial;
        ears = &w.Object("Camera");
        ears->transform().SetPosition({0, 1.6f, 0});
        ears->AddComponent<Camera>();
    }
    // The sounds played so far, as (clip, placement), from `source` (any when empty).
    std::vector<AudioEvent> Played(const std::string& source = "") {
        std::vector<AudioEvent> out;
        for (const AudioEvent& e : w->audio().events())
            if (e.play && (source.empty() || e.source == source)) out.push_back(e);
        return out;
    }
};

TEST(SpatialSource, FollowsTheListenerAsItMoves) {
    Yard y;
    GameObject& radio = y.w.Object("Radio");
    radio.transform().SetPosition({4, 1.6f, 0});
    auto& s = radio.AddComponent<AudioSource>();
    s.clip.name = "radio";
    s.loop = true;
    s.spatial = true;
    y.w.Frames(1);
    s.Play();
    const auto played = y.Played("Radio");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NEAR(played[0].at.gain, 1.5f / 4.0f, 1e-4f) << "the gain heard at the start is recorded";
    EXPECT_NEAR(played[0].at.pan, 1.0f, 1e-4f);

    // The listener walks past it to its other side.
    y.ears->transform().SetPosition({7, 1.6f, 0});
    y.w.Frames(1);
    EXPECT_NEAR(s.placement().gain, 0.5f, 1e-4f);
    EXPECT_NEAR(s.placement().pan, -1.0f, 1e-4f);

    // A plain source (music) ignores where it is.
    GameObject& music = y.w.Object("Music");
    music.transform().SetPosition({-30, 0, 0});
    auto& m = music.AddComponent<AudioSource>();
    m.clip.name = "music";
    m.volume = 0.6f;
    m.Play();
    EXPECT_EQ(m.placement(), (SoundPlacement{0.6f, 0.0f, 1.0f}));
}

TEST(StepSurface, MaterialsMapToTheirTread) {
    const std::pair<const char*, const char*> cases[] = {
        {"wood_floor", "wood"}, {"tiles", "tile"}, {"concrete", "stone"}, {"grass", "grass"}, {"soil", "grass"},
        {"gravel", "gravel"},   {"rusty_metal", "metal"}, {"fabric", "soft"}, {"glass", ""}, {"", ""},
    };
    for (const auto& [material, surface] : cases) EXPECT_EQ(StepSurface(material), surface) << material;
}

// A walker with feet at its origin, moved `metres` along +Z over `frames` frames.
void Walk(test::World& w, GameObject& walker, float metres, int frames) {
    const Vec3 from = walker.transform().position();
    for (int i = 1; i <= frames; ++i) {
        walker.transform().SetPosition(from + Vec3(0, 0, metres * static_cast<float>(i) / frames));
        w.Frames(1);
    }
}

TEST(FootstepSounds, OneStepPerStrideWithTheClipOfTheSurface) {
    struct Case {
        const char* material;
        const char* clip;
    };
    for (const Case c : {Case{"tiles", "step_tile"}, Case{"grass", "step_grass"}, Case{"", "step"}}) {
        Yard y(c.material);
        GameObject& walker = y.w.Object("Walker");
        walker.AddComponent<CapsuleCollider>().center = {0, 0.9f, 0};
        auto& feet = walker.AddComponent<FootstepSounds>();
        feet.stride = 0.7f;
        y.w.Frames(1);
        Walk(y.w, walker, 3.6f, 60);
        EXPECT_EQ(feet.steps(), 5) << c.material;  // 3.6 m at 0.7 m a step
        EXPECT_EQ(feet.lastClip(), c.clip);
        const auto played = y.Played("Walker");
        ASSERT_EQ(played.size(), 5u);
        EXPECT_EQ(played[0].clip, c.clip);
        // No two steps quite alike, and the same ones in every run.
        EXPECT_NE(played[0].at.pitch, played[1].at.pitch);
    }
}

TEST(FootstepSounds, NoStepForASpawnOrInTheAir) {
    Yard y("tiles");
    GameObject& walker = y.w.Object("Walker");
    auto& feet = walker.AddComponent<FootstepSounds>();
    y.w.Frames(1);
    walker.transform().SetPosition({0, 0, 15});  // placed at a spawn in one frame
    y.w.Frames(1);
    EXPECT_EQ(feet.steps(), 0);
    walker.transform().SetPosition({0, 5, 0});  // high above the floor
    y.w.Frames(1);
    Walk(y.w, walker, 3.0f, 30);
    EXPECT_EQ(feet.steps(), 0);
}

struct Hunter {
    Yard y;
    GameObject* villain = nullptr;
    BearController* brain = nullptr;
    ThreatSounds* threat = nullptr;
    Hunter() {
        villain = &y.w.Object("Villain");
        villain->transform().SetPosition({0, 1, 30});
        // The controller's state is all that is heard; its own behaviour stays switched off here.
        brain = &villain->AddComponent<BearController>();
        brain->SetEnabled(false);
        threat = &villain->AddComponent<ThreatSounds>();
        y.w.Frames(1);
    }
    void At(float z) { villain->transform().SetPosition({0, 1, z}); }
    int Count(const std::string& clip) {
        int n = 0;
        for (const AudioEvent& e : y.Played())
            if (e.clip == clip) ++n;
        return n;
    }
};

TEST(ThreatSounds, BreathAtHisPlaceAndAStingWhenTheChaseStarts) {
    Hunter h;
    EXPECT_EQ(h.Count("breath"), 1);
    EXPECT_EQ(h.Count("sting"), 0);
    h.brain->enemyState = BearStt::CHASE;
    h.y.w.Frames(1);
    EXPECT_EQ(h.Count("sting"), 1);
    EXPECT_EQ(h.Count("breath_chase"), 1);
    h.y.w.Frames(30);
    EXPECT_EQ(h.Count("sting"), 1) << "once per chase, not every frame";
    // A chase lost and found again at once gets no second sting; one after a rest does.
    h.brain->enemyState = BearStt::PATROL;
    h.y.w.Frames(1);
    h.brain->enemyState = BearStt::CHASE;
    h.y.w.Frames(1);
    EXPECT_EQ(h.Count("sting"), 1);
    h.brain->enemyState = BearStt::PATROL;
    h.y.w.Seconds(9.0);
    h.brain->enemyState = BearStt::CHASE;
    h.y.w.Frames(1);
    EXPECT_EQ(h.Count("sting"), 2);
    EXPECT_EQ(h.threat->stings(), 2);
}

TEST(ThreatSounds, HeartbeatRisesAsHeNears) {
    Hunter h;
    h.y.w.Seconds(2.0);
    EXPECT_EQ(h.Count("heartbeat"), 0) << "far away: no heartbeat";
    h.At(8.0f);
    h.y.w.Seconds(3.0);
    const float mid = h.threat->closeness();
    EXPECT_GT(mid, 0.3f);
    EXPECT_EQ(h.Count("heartbeat"), 1);
    AudioSource* heart = nullptr;
    for (AudioSource* s : h.villain->GetComponentsInChildren<AudioSource>())
        if (s->clip.name == "heartbeat") heart = s;
    ASSERT_NE(heart, nullptr);
    const SoundPlacement midBeat = heart->placement();
    h.At(1.0f);
    h.y.w.Seconds(3.0);
    EXPECT_GT(h.threat->closeness(), mid);
    EXPECT_GT(heart->placement().gain, midBeat.gain) << "louder";
    EXPECT_GT(heart->placement().pitch, midBeat.pitch) << "faster";
    // His breath is placed: louder as he nears too.
    AudioSource* breath = nullptr;
    for (AudioSource* s : h.villain->GetComponentsInChildren<AudioSource>())
        if (s->clip.name == "breath") breath = s;
    ASSERT_NE(breath, nullptr);
    EXPECT_GT(breath->placement().gain, 0.5f);
    h.At(40.0f);
    h.y.w.Seconds(4.0);
    EXPECT_FALSE(heart->isPlaying()) << "gone quiet when he is far again";
    EXPECT_FLOAT_EQ(breath->placement().gain, 0.0f);
}

TEST(AnimatorSounds, PlaysACueWhenItsParameterTurns) {
    Yard y;
    GameObject& fridge = y.w.Object("Fridge");
    GameObject& door = y.w.Object("UpperDoor", &fridge);
    door.AddComponent<Animator>().parameters = {{"FridgeUpperDoorOpen", AnimParamKind::Bool, true}};
    auto& sounds = fridge.AddComponent<AnimatorSounds>();
    sounds.cues = {{"FridgeUpperDoorOpen", {"fridge_open"}, {"fridge_close"}}, {"Unused", {"x"}, {}}};
    y.w.Frames(3);
    EXPECT_EQ(sounds.played(), 0) << "the starting value plays nothing";
    Animator* a = door.GetComponent<Animator>();
    a->SetBool("FridgeUpperDoorOpen", false);
    y.w.Frames(1);
    a->SetBool("FridgeUpperDoorOpen", true);
    y.w.Frames(1);
    a->SetBool("FridgeUpperDoorOpen", true);
    y.w.Frames(1);
    const auto played = y.Played("Fridge");
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].clip, "fridge_close");
    EXPECT_EQ(played[1].clip, "fridge_open");
}

TEST(PickupSound, HeardWhenTakenNotWhenSwitchedOffOrClearedWithItsParent) {
    Yard y;
    GameObject& level = y.w.Object("Level");
    GameObject& key = y.w.Object("Key", &level);
    key.transform().SetPosition({-3, 1, 0});
    key.AddComponent<PickupSound>();
    GameObject& map = y.w.Object("Map", &level);
    map.AddComponent<PickupSound>();
    GameObject& other = y.w.Object("Other");
    GameObject& drill = y.w.Object("Drill", &other);
    drill.AddComponent<PickupSound>();
    y.w.Frames(1);

    map.SetActive(false);
    y.w->Destroy(key);
    y.w->Destroy(other);
    y.w.Frames(1);
    const auto played = y.Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "pickup");
    EXPECT_EQ(played[0].source, "Level/Key");
    EXPECT_LT(played[0].at.pan, -0.5f) << "heard from where it lay, on the left";
}

}  // namespace
}  // namespace dh
