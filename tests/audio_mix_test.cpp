// Clips read from WAVE files and the mixer that plays them: volumes, loops, stops without a click,
// the game's pause and the background pause, and the blip for a clip the content lacks.

#include "engine/frontend_api/audio_mix.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fixture.h"

namespace dh {
namespace {

// A RIFF WAVE image with the given format and raw sample bytes; `extra` chunks go before fmt.
std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                          const std::vector<uint8_t>& data, bool dataFirst = false, std::size_t cutData = 0) {
    std::vector<uint8_t> out;
    // WAVE stores its numbers low byte first, so both helpers push bytes by shifting and give the
    // same file on any host.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tagOf = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    tagOf("RIFF");
    // The RIFF size stays zero, so the cases built here pass only if the reader finds its chunks
    // without relying on that field.
    u32(0);
    tagOf("WAVE");
    // An odd-sized chunk the reader must step over, padding byte included.
    tagOf("LIST");
    u32(3);
    for (uint8_t b : {'a', 'b', 'c', '\0'}) out.push_back(b);
    auto fmt = [&] {
        tagOf("fmt ");
        u32(16);
        u16(tag);
        u16(channels);
        u32(rate);
        // Bytes per second, then bytes per frame: mono 16-bit at 22050 gives 44100 and 2. With 12
        // bits the division rounds the frame down to 1 byte.
        u32(rate * channels * bits / 8);
        u16(static_cast<uint16_t>(channels * bits / 8));
        u16(bits);
    };
    auto dataChunk = [&] {
        tagOf("data");
        // The header states the full size even when cutData drops bytes from the end: 6 bytes with
        // a cut of 3 are declared as 6 and written as 3. No padding byte follows, so data placed
        // before fmt must have an even size.
        u32(static_cast<uint32_t>(data.size()));
        // Adding cutData on the left, rather than subtracting it from the size, keeps the unsigned
        // arithmetic from wrapping when the cut is larger than the data.
        for (std::size_t i = 0; i + cutData < data.size(); ++i) out.push_back(data[i]);
    };
    if (dataFirst) {
        dataChunk();
        fmt();
    } else {
        fmt();
        dataChunk();
    }
    return out;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& s) {
    std::vector<uint8_t> out;
    for (int16_t v : s) {
        // Low byte first again: 16384 becomes 00 40 and -32768 becomes 00 80.
        out.push_back(static_cast<uint8_t>(v & 0xff));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }
    return out;
}

TEST(ParseWav, ReadsEverySampleFormatAsMono) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<float> samples;
    };
    float half = 0.5f;
    uint8_t f[4];
    std::memcpy(f, &half, 4);
    // Expected values are the raw sample over its format's full scale: 16384 / 32768 is 0.5, and
    // the 24-bit 0x400000 / 0x800000 is 0.5 too. 8-bit samples are unsigned around 128, so 255 and
    // 1 are +127 and -127 and average to 0. The cut file keeps 3 of its 6 bytes: one whole sample
    // is read and the odd byte dropped.
    const std::vector<Case> cases = {
        {"16-bit mono", Wave(1, 1, 22050, 16, Pcm16({0, 16384, -32768})), {0.0f, 0.5f, -1.0f}},
        {"8-bit stereo, mixed down", Wave(1, 2, 8000, 8, {255, 1, 128, 128}), {(127 + -127) / 256.0f, 0.0f}},
        {"24-bit", Wave(1, 1, 44100, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}), {0.5f, -0.5f}},
        {"32-bit float", Wave(3, 1, 48000, 32, {f[0], f[1], f[2], f[3]}), {0.5f}},
        {"data chunk cut short", Wave(1, 1, 22050, 16, Pcm16({100, 200, 300}), false, 3), {100 / 32768.0f}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto clip = ParseWav(c.file, &error);
        // ASSERT rather than EXPECT: the lines below dereference the clip and index its samples,
        // so a failure has to end the test here.
        ASSERT_TRUE(clip) << c.what << ": " << error;
        ASSERT_EQ(clip->samples.size(), c.samples.size()) << c.what;
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_NEAR(clip->samples[i], c.samples[i], 1e-6f) << c.what;
        // The length read without the samples is the decoded clip's.
        EXPECT_EQ(WavSeconds(c.file).value(), clip->seconds()) << c.what;
    }
    EXPECT_EQ(ParseWav(Wave(1, 1, 22050, 16, Pcm16({1, 2}))).value().rate, 22050);
}

TEST(ParseWav, RefusesWhatItCannotPlay) {
    // The messages are compared word for word, so rewording one in the reader means changing it
    // here. The second file has both an unknown tag and an odd sample size, and the tag is what
    // must be reported.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{'R', 'I', 'F', 'F'}, "not a RIFF WAVE file"},
        {Wave(2, 1, 22050, 4, {1, 2}), "not PCM or float samples"},
        {Wave(1, 1, 22050, 12, {1, 2}), "unsupported sample size"},
        {Wave(1, 0, 22050, 16, {1, 2}), "no channels"},
        {Wave(1, 1, 22050, 16, Pcm16({1}), true), "data before fmt"},
    };
    for (const auto& [bytes, why] : cases) {
        std::string error;
        EXPECT_FALSE(ParseWav(bytes, &error));
        EXPECT_EQ(error, why);
        // Cleared so that the text left by ParseWav cannot pass for the message WavSeconds has to
        // give itself.
        error.clear();
        EXPECT_FALSE(WavSeconds(bytes, &error));
        EXPECT_EQ(error, why);
    }
    std::string error;
    EXPECT_FALSE(LoadWav("/nonexistent/clip.wav", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Resample, KeepsTheLengthInSecondsAndInterpolates) {
    PcmClip c;
    c.rate = 10;
    c.samples = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f};
    // Ten samples at 10 Hz last 1 s, which takes 20 samples at 20 Hz. Output sample 1 falls at
    // 0.05 s, midway between the inputs 0 and 1, hence 0.5.
    const PcmClip up = Resample(c, 20);
    EXPECT_EQ(up.rate, 20);
    EXPECT_EQ(up.samples.size(), 20u);
    EXPECT_FLOAT_EQ(up.samples[1], 0.5f);
    EXPECT_NEAR(Resample(c, 5).seconds(), c.seconds(), 1e-9);
}

// Runs a mixer at 100 Hz whose lookup knows one clip, "tone": 10 samples of 0.5 at the same rate,
// so one clip sample is one output frame and the expected values can be worked out by hand.
class MixerTest : public ::testing::Test {
protected:
    MixerTest()
        : mixer(100, [this](const std::string& name) -> std::shared_ptr<const PcmClip> {
              ++lookups;
              if (name != "tone") return nullptr;
              auto c = std::make_shared<PcmClip>();
              c->rate = 100;
              c->samples.assign(10, 0.5f);
              return c;
          }) {}
    std::vector<float> Mix(int frames) {
        // Filled with 9 so that a sample the mixer fails to write shows up as a wrong value
        // instead of passing for silence.
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, 9.0f);
        mixer.Mix(out.data(), frames, 2);
        return out;
    }
    // Declared before the mixer, whose lookup function increments it, so it is initialised first
    // and outlives the mixer.
    int lookups = 0;
    Mixer mixer;
};

TEST_F(MixerTest, PlaysAtItsVolumeOnEveryChannelAndEnds) {
    mixer.Play(1, "tone", false, {0.5f});
    auto out = Mix(12);
    EXPECT_FLOAT_EQ(out[0], out[1]);
    EXPECT_NEAR(out[0], 0.5f * 0.5f * 0.8f, 1e-6f);  // clip x volume x master
    // The output is interleaved, so frame f starts at index 2 * f; frame 10 is the first one past
    // the 10-sample clip.
    EXPECT_FLOAT_EQ(out[2 * 10], 0.0f) << "silence after the clip's end";
    EXPECT_FALSE(mixer.IsSounding(1));
    EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST_F(MixerTest, LoopsReplacesAndStopsWithoutAClick) {
    mixer.Play(1, "tone", true, {1.0f});
    auto out = Mix(25);
    EXPECT_GT(out[2 * 24], 0.3f) << "a loop goes round";
    mixer.Play(2, "tone", true, {1.0f});
    mixer.Play(2, "tone", true, {0.25f});  // the same source again: replaced, not doubled
    EXPECT_EQ(mixer.voiceCount(), 2);
    out = Mix(1);
    // Volumes 1.0 and 0.25 add up to 1.25, giving 0.5. Had the second Play doubled source 2
    // instead of replacing it, the factor would be 1.5.
    EXPECT_NEAR(out[0], 0.5f * 0.8f * 1.25f, 1e-6f);
    mixer.Stop(1);
    out = Mix(300);
    // The stopped voice falls away over a few milliseconds, never in one step.
    EXPECT_LT(out[2 * 10], 0.5f * 0.8f * 1.25f);
    // Frame 10 must lie between the two voices' 0.5 and the 0.1 of source 2 alone, which shows the
    // fade is still under way; by frame 299 only the 0.1 is left.
    EXPECT_GT(out[2 * 10], 0.5f * 0.8f * 0.25f);
    EXPECT_NEAR(out[2 * 299], 0.5f * 0.8f * 0.25f, 1e-6f);
    EXPECT_FALSE(mixer.IsSounding(1));
    EXPECT_TRUE(mixer.IsSounding(2));
}

TEST_F(MixerTest, ALoudSumBendsUnderFullScaleAndKeepsItsOrder) {
    float last = 0.0f;
    for (int voices = 2; voices <= 8; voices += 2) {
        // Sources already playing are replaced under the same number, so each round has exactly
        // `voices` voices, all at their first sample.
        for (int v = 1; v <= voices; ++v) mixer.Play(static_cast<uint64_t>(v), "tone", true, {1.0f});
        const float y = Mix(1)[0];  // voices x 0.5 x 0.8 master, from 0.8 to 3.2
        EXPECT_LT(y, 1.0f) << voices;
        EXPECT_GT(y, last) << voices << " voices sound louder than fewer";
        last = y;
    }
}

TEST_F(MixerTest, EitherPauseSilencesAndPlayResumesWhereItWas) {
    mixer.Play(1, "tone", false, {1.0f});
    // Plays 4 of the 10 samples. The two pauses below mix 100 frames in all, and none of them may
    // use up the remaining 6.
    Mix(4);
    for (int which = 0; which < 2; ++which) {
        if (which == 0)
            mixer.SetGamePaused(true);
        else
            mixer.SetFocusPaused(true);
        EXPECT_TRUE(mixer.silent());
        auto out = Mix(50);
        EXPECT_FLOAT_EQ(out[0], 0.0f);
        EXPECT_FLOAT_EQ(out[99], 0.0f);
        mixer.SetGamePaused(false);
        mixer.SetFocusPaused(false);
    }
    auto out = Mix(10);
    EXPECT_GT(out[2 * 5], 0.3f) << "the last of the clip's 10 samples still to play";
    // Frames 0 to 5 play the 6 samples left, so frame 6 is the first silent one.
    EXPECT_FLOAT_EQ(out[2 * 6], 0.0f);
}

TEST_F(MixerTest, MissingClipIsASoftBlipLookedUpOnce) {
    mixer.Play(1, "creak", false, {1.0f});
    mixer.Play(2, "creak", false, {1.0f});
    // The failed lookup is remembered by name, so the second Play neither searches again nor adds
    // a second entry to the missing list.
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(mixer.missing(), std::vector<std::string>{"creak"});
    auto out = Mix(100);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 0.5f) << "a blip, not a blast";
}

TEST(ClipNames, PlainNamesOnly) {
    for (const char* ok : {"click", "door_open", "Level 7 music"}) EXPECT_TRUE(IsPlainClipName(ok)) << ok;
    for (const char* bad : {"", "../secrets", "a/b", "a\\b", "..", "/etc/passwd"})
        EXPECT_FALSE(IsPlainClipName(bad)) << bad;
}

TEST(RegisterClipLengths, ReadsTheLengthOfEveryWaveInTheFolder) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("dh-clips-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // 4000 samples at 8000 Hz last the 0.5 s expected below.
    write("step.wav", Wave(1, 1, 8000, 16, Pcm16(std::vector<int16_t>(4000, 1))));
    write("broken.wav", {'n', 'o'});
    write("notes.txt", {'x'});
    write("empty.wav", {});
    test::World w;
    // Only step.wav counts: the two unreadable waves are left out of the result, and notes.txt is
    // passed over without a warning.
    EXPECT_EQ(RegisterClipLengths(w->audio(), dir.string(), &w->log()), 1);
    EXPECT_DOUBLE_EQ(w->audio().ClipLength("step"), 0.5);
    // A file that is no clip plays as the blip, and lasts as long; the log names it and says why.
    EXPECT_DOUBLE_EQ(w->audio().ClipLength("broken"), SynthBlip(22050).seconds());
    EXPECT_DOUBLE_EQ(w->audio().ClipLength("empty"), SynthBlip(22050).seconds());
    // The whole log is compared, order included. A directory listing has no guaranteed order, so
    // the warnings must come sorted by file name for this to hold everywhere.
    EXPECT_EQ(w.log(), (std::vector<std::string>{
                           "warning: " + (dir / "broken.wav").string() + ": not a RIFF WAVE file; it plays as a short tone",
                           "warning: " + (dir / "empty.wav").string() + ": not a RIFF WAVE file; it plays as a short tone"}));
    // The checks above are all EXPECTs, so a failed one still reaches this cleanup.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dh
