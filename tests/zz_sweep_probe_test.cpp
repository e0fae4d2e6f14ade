/*
 * Two probes print what happens instead of asserting it: one walks a player capsule into a wall
 * and prints its position and grounded state, the other prints the log of a scanner frame run with
 * BoundaryLevel8 null.
 */
#include <cstdio>
#include "fixture.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/render.h"
namespace dh {
TEST(ZzSweepProbe, Print) {
    test::World w;
    GameObject& wall = w.Object("Wall");
    // The wall is 0.2 thick, so its near face is at z 3.0; a capsule of radius 0.3 touches it at
    // about z 2.7.
    wall.transform().SetPosition({0, 1.5f, 3.1f});
    wall.AddComponent<BoxCollider>().size = {20, 3, 0.2f};
    GameObject& floor = w.Object("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {40, 1, 40};
    GameObject& rig = w.Object("Player");
    auto& body = rig.AddComponent<CapsuleCollider>();
    body.radius = 0.3f; body.height = 1.8f; body.center = {0, 0.9f, 0};
    auto& fpc = rig.AddComponent<FirstPersonController>();
    w.Frames(5);
    w->input().SetKey(Key::W, true);
    for (int i = 0; i < 70; ++i) {
        w.Frames(1);
        Vec3 p = rig.transform().position();
        if (i > 40) std::printf("%d: %.4f %.4f %.4f g%d\n", i, p.x, p.y, p.z, fpc.isGrounded());
    }
}
}  // namespace dh
#include "interaction_world.h"
namespace dh {
TEST(ZzSweepProbe, Log) {
    test::ScannerWorld s(7);
    s.Begin();
    s.io->BoundaryLevel8 = nullptr;
    s.Ahead("Drill", 1.5f);
    s.Frame(true);
    for (auto& l : s.w().log()) std::printf("LOG %s\n", l.c_str());
}
}
