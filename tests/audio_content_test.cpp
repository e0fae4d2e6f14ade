// The shipped sound: every clip a scene, a template or a sound cue names is in content/audio, and
// every clip there is played by something, so a slip in a name never turns a sound into the blip.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/frontend_api/audio_mix.h"
#include "engine/materials.h"
#include "engine/scene_loader.h"
#include "engine/sound_cues.h"
#include "platform/engine.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

std::set<std::string> ShippedClips() {
    std::set<std::string> clips;
    for (const auto& e : fs::directory_iterator(DH_CONTENT_DIR "/audio"))
        if (e.path().extension() == ".wav") clips.insert(e.path().stem().string());
    return clips;
}

// Every string value, anywhere in `j`, of a key whose name ends in "clip" or "Clip".
void CollectClipNames(const Json& j, std::set<std::string>& named) {
    if (j.is_array())
        for (const Json& e : j) CollectClipNames(e, named);
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const bool clipKey = key.size() >= 4 && (key.compare(key.size() - 4, 4, "clip") == 0 ||
                                                 key.compare(key.size() - 4, 4, "Clip") == 0);
        if (clipKey && it->is_string())
            named.insert(it->get<std::string>());
        else
            CollectClipNames(*it, named);
    }
}

// Clip names given in scene files: the value of every field whose name ends in "clip" or "Clip".
std::set<std::string> ClipsNamedByScenes() {
    std::set<std::string> named;
    for (const auto& e : fs::recursive_directory_iterator(DH_CONTENT_DIR "/scenes")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        CollectClipNames(Json::parse(in), named);
    }
    return named;
}

// The clips the cue components play by default (the footsteps for every surface a material has).
std::set<std::string> ClipsOfTheCues() {
    std::set<std::string> clips;
    const FootstepSounds steps;
    clips.insert(steps.clipPrefix);
    for (const MaterialInfo& m : Materials())
        if (const auto surface = StepSurface(m.name); !surface.empty())
            clips.insert(steps.clipPrefix + "_" + std::string(surface));
    const ThreatSounds threat;
    for (const AudioClip* c : {&threat.breathClip, &threat.chaseBreathClip, &threat.stingClip, &threat.heartbeatClip})
        clips.insert(c->name);
    clips.insert(PickupSound{}.clip.name);
    return clips;
}

TEST(ShippedAudio, EveryClipNamedIsShippedAndEveryShippedClipIsPlayed) {
    const std::set<std::string> shipped = ShippedClips();
    std::set<std::string> used = ClipsNamedByScenes();
    for (const auto& c : used) EXPECT_TRUE(shipped.count(c)) << "a scene names the clip " << c << " that is not shipped";
    for (const auto& c : ClipsOfTheCues()) {
        EXPECT_TRUE(shipped.count(c)) << "a sound cue plays " << c << ", which is not shipped";
        used.insert(c);
    }
    for (const auto& c : shipped) EXPECT_TRUE(used.count(c)) << c << ".wav is shipped but nothing plays it";
}

TEST(ShippedAudio, ClipsAreShortMonoAndNeverClip) {
    for (const auto& name : ShippedClips()) {
        std::string error;
        const auto clip = LoadWav(DH_CONTENT_DIR "/audio/" + name + ".wav", &error);
        ASSERT_TRUE(clip) << name << ": " << error;
        EXPECT_LE(clip->seconds(), 12.0) << name;
        EXPECT_GT(clip->seconds(), 0.03) << name;
        float peak = 0.0f;
        for (float s : clip->samples) peak = std::max(peak, std::abs(s));
        EXPECT_LT(peak, 0.95f) << name << " reaches full scale";
        EXPECT_GT(peak, 0.1f) << name << " is all but silent";
    }
}

TEST(ShippedAudio, TheMainMenuPlaysItsMusic) {
    Engine e;
    e.SetContentDir(DH_CONTENT_DIR);
    RegisterContentScenes(e, DH_CONTENT_DIR "/scenes");
    e.LoadScene("MainMenu");
    e.Frame(1.0 / 60.0);
    e.Frame(1.0 / 60.0);
    bool music = false;
    for (Component* c : e.FindComponents(ClassOf<AudioSource>(), false)) {
        const auto* s = static_cast<const AudioSource*>(c);
        if (s->clip.name == "menu_music") music = s->isPlaying() && s->loop;
    }
    EXPECT_TRUE(music);
}

}  // namespace
}  // namespace dh
