// A steady level allocates nothing per frame: every heap allocation of the game's thread goes
// through a replaced global operator new, and the physics library's own through its allocator
// hook, and both are counted over 600 frames of a level in play (the briefing closed, the player
// standing, the villain on its patrol). A program of its own, so that the replaced allocator
// counts nothing but this.

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/runner.h"
#include "app/script.h"
#include "app/script_parse.h"

namespace {
// Only the thread that runs the frames counts: the stand-in ad networks answer on threads of their own.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void* Allocate(std::size_t n) {
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* PhysicsAllocate(std::size_t n) {
    if (t_counting) ++t_allocations;
    return std::malloc(n);
}
void PhysicsFree(void* p) { std::free(p); }

// Set before main, so that the physics library allocates through it from its first object on.
[[maybe_unused]] const bool kPhysicsCounted = [] {
    btAlignedAllocSetCustom(PhysicsAllocate, PhysicsFree);
    return true;
}();
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace dh {
namespace {

// Starts the gameplay scene at `level`, closes its briefing as a player would, and lets it settle.
long AllocationsOver600Frames(int level) {
    const std::vector<std::string> args = {"--scene", "GamePlay", "--pref", "level=" + std::to_string(level),
                                           "--pref", "levelUnlock=" + std::to_string(level)};
    Options options = ParseOptions(args);
    options.contentDir = DH_CONTENT_DIR;
    Session session(options, RunKind::Script);
    session.Start();
    script::Driver driver(session.engine(), options,
                          script::ParseScript("frames 2\n"
                                              "button @Dialouges.DialougeBox/btnClose\n"
                                              "frames 1\n"
                                              "button @MissionUI.panelMission/btnClose\n"
                                              "frames 2\n"
                                              "expect timescale 1\n"
                                              "frames 120\n",
                                              "settle"));
    if (driver.Run() != 0) ADD_FAILURE() << "level " << level << " did not settle into play";
    Engine& e = session.engine();
    // The record of what played is the tests' and the script driver's (the player's game keeps
    // none): the game's own frame is what is counted.
    e.audio().SetRecording(false);
    t_allocations = 0;
    t_counting = true;
    for (int i = 0; i < 600; ++i) e.Frame(options.fixedDt);
    t_counting = false;
    return t_allocations;
}

TEST(FrameAllocations, SteadyLevelsAllocateNothingPerFrame) {
    for (int level = 1; level <= 15; ++level) EXPECT_EQ(AllocationsOver600Frames(level), 0) << "level " << level;
}

}  // namespace
}  // namespace dh
