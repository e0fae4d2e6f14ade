#pragma once
// What the fuzz harnesses share. Each harness is one LLVMFuzzerTestOneInput: libFuzzer drives it
// in a clang build (scripts/fuzz), and replay_main.cpp feeds it the files of its corpus in every
// build, as a ctest test. A harness returns normally for every input the game refuses as it
// should; anything else (a crash, a sanitizer report, an exception the game would not catch, a
// broken promise checked with Require) is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/commands/commands.h"
#include "app/game_classes.h"
#include "engine/engine_classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace dh::fuzz {

// Every class and script command registered, as the game's main does; call first in a harness.
inline void RegisterAll() {
    static const bool done = [] {
        RegisterEngineClasses();
        RegisterGameClasses();
        commands::RegisterAll();
        return true;
    }();
    (void)done;
}

inline std::string_view Text(const uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A promise of the code under test that the input broke: reported and aborted, so libFuzzer keeps
// the input and the replay test fails.
inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

}  // namespace dh::fuzz
