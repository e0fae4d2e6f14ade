// The audio clip reader on any bytes as a .wav file: a clip with finite samples in [-1, 1], or a
// refusal that says why.

#include <cmath>
#include <span>
#include <string>

#include "engine/frontend_api/audio_mix.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    dh::fuzz::RegisterAll();
    std::string why;
    const auto clip = dh::ParseWav(std::span<const uint8_t>(data, size), &why);
    if (!clip) {
        dh::fuzz::Require(!why.empty(), "a refused clip says why");
        return 0;
    }
    dh::fuzz::Require(clip->rate > 0, "a clip has a rate");
    for (float s : clip->samples) dh::fuzz::Require(std::isfinite(s) && std::fabs(s) <= 1.0f, "samples in [-1, 1]");
    return 0;
}
