// The prop models: items the player picks up and the things that open, each made of a few
// bevelled boxes, lathes and extrusions so its outline reads at a glance. Each is built at the
// size it has in the house (metres), then centred on the origin.

#include <array>
#include <cmath>
#include <functional>

#include "engine/meshgen_build.h"

namespace dh::meshgen {

namespace {

constexpr Vec4 kBrass{0.86f, 0.7f, 0.32f, 1.0f};
constexpr Vec4 kSteel{0.62f, 0.64f, 0.67f, 1.0f};
constexpr Vec4 kDarkSteel{0.28f, 0.29f, 0.31f, 1.0f};
constexpr Vec4 kRust{0.42f, 0.24f, 0.15f, 1.0f};
constexpr Vec4 kBlack{0.08f, 0.08f, 0.09f, 1.0f};
constexpr Vec4 kWhite{0.92f, 0.92f, 0.9f, 1.0f};
constexpr Vec4 kPaper{0.86f, 0.8f, 0.62f, 1.0f};
constexpr Vec4 kGlass{0.55f, 0.68f, 0.75f, 0.35f};

// A key lying flat: the ring of its bow at -x, the blade along +x with its bit towards -z.
void Key(Builder& b) {
    b.Use("metal", kBrass);
    b.Torus(0.026f, 0.008f, 20, 8, Place::At({-0.06f, 0.0f, 0.0f}));
    b.Box({0.018f, 0.014f, 0.024f}, Place::At({-0.027f, 0.0f, 0.0f}), 0.003f);
    b.Rod({-0.02f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, 0.011f, 8);
    for (int i = 0; i < 3; ++i) {
        const float depth = 0.014f + 0.008f * static_cast<float>((i * 2 + 1) % 3);
        b.Box({0.012f, 0.006f, depth}, Place::At({0.055f + 0.016f * static_cast<float>(i), 0.0f, -depth * 0.5f}),
              0.001f);
    }
}

// A map folded in four, lying flat, with its route drawn in red.
void Map(Builder& b) {
    b.Use("paper", kPaper);
    for (int i = 0; i < 4; ++i) {
        const float tilt = (i % 2 == 0) ? 6.0f : -6.0f;
        b.Box({0.1f, 0.003f, 0.28f}, Place::Turned({-0.15f + 0.1f * static_cast<float>(i), 0.006f, 0.0f},
                                                   {0.0f, 0.0f, tilt}));
    }
    b.Use("paper", {0.7f, 0.12f, 0.1f, 1.0f});
    b.Box({0.22f, 0.002f, 0.008f}, Place::Turned({0.0f, 0.014f, 0.02f}, {0.0f, 30.0f, 0.0f}));
    b.Box({0.03f, 0.002f, 0.008f}, Place::Turned({0.09f, 0.014f, -0.04f}, {0.0f, 45.0f, 0.0f}));
    b.Box({0.03f, 0.002f, 0.008f}, Place::Turned({0.09f, 0.014f, -0.04f}, {0.0f, -45.0f, 0.0f}));
}

// A cone with two scoops, upright.
void IceCream(Builder& b) {
    b.Use("paper", {0.78f, 0.55f, 0.28f, 1.0f});
    b.Lathe({{0.0f, 0.0f}, {0.038f, 0.13f}, {0.04f, 0.14f}}, 16);
    b.Use("plastic", {0.96f, 0.7f, 0.8f, 1.0f});
    b.Ellipsoid({0.085f, 0.07f, 0.085f}, 16, Place::At({0.0f, 0.16f, 0.0f}));
    b.Use("plastic", {0.95f, 0.92f, 0.82f, 1.0f});
    b.Ellipsoid({0.07f, 0.06f, 0.07f}, 14, Place::At({0.0f, 0.205f, 0.0f}));
}

// A cordless drill: body and chuck pointing +z, the grip down to the battery.
void Drill(Builder& b) {
    b.Use("plastic", {0.9f, 0.5f, 0.1f, 1.0f});
    b.Box({0.065f, 0.08f, 0.19f}, Place::At({0.0f, 0.2f, -0.01f}), 0.015f);
    b.Box({0.05f, 0.13f, 0.06f}, Place::Turned({0.0f, 0.11f, -0.045f}, {-12.0f, 0.0f, 0.0f}), 0.012f);
    b.Use("plastic", kBlack);
    b.Box({0.08f, 0.05f, 0.11f}, Place::At({0.0f, 0.025f, -0.03f}), 0.01f);
    b.Box({0.02f, 0.03f, 0.02f}, Place::At({0.0f, 0.15f, 0.005f}), 0.004f);  // the trigger
    b.Use("metal", kDarkSteel);
    const Place along{{0.0f, 0.2f, 0.085f}, QuatFromEulerDegrees({90.0f, 0.0f, 0.0f})};
    b.Lathe({{0.028f, 0.0f}, {0.026f, 0.03f}, {0.016f, 0.055f}, {0.0f, 0.056f}}, 14, along);
    b.Use("metal", kSteel);
    b.Rod({0.0f, 0.2f, 0.14f}, {0.0f, 0.2f, 0.23f}, 0.008f, 6);
}

// Bolt cutters lying flat: long handles with grips at -z, short jaws at +z.
void Cutter(Builder& b) {
    for (float side : {-1.0f, 1.0f}) {
        b.Use("metal", kDarkSteel);
        b.Rod({side * 0.012f, 0.0f, 0.13f}, {side * 0.07f, 0.0f, -0.2f}, 0.016f, 8);
        b.Box({0.022f, 0.018f, 0.1f}, Place::Turned({side * 0.012f, 0.0f, 0.2f}, {0.0f, side * 8.0f, 0.0f}),
              0.005f);
        b.Use("rubber", {0.75f, 0.1f, 0.08f, 1.0f});
        b.Rod({side * 0.072f, 0.0f, -0.18f}, {side * 0.095f, 0.0f, -0.32f}, 0.026f, 8);
    }
    b.Use("metal", kSteel);
    b.Lathe({{0.02f, -0.014f}, {0.02f, 0.014f}}, 12, Place::At({0.0f, 0.0f, 0.13f}));
}

// A crowbar along z: the straight shaft, the bent claw at +z and the flat chisel at -z.
void Rod(Builder& b) {
    b.Use("rusty_metal", kRust);
    b.Rod({0.0f, 0.0f, -0.52f}, {0.0f, 0.0f, 0.48f}, 0.026f, 8);
    b.Rod({0.0f, 0.0f, 0.47f}, {0.0f, 0.06f, 0.56f}, 0.024f, 8);
    b.Rod({0.0f, 0.055f, 0.55f}, {0.0f, 0.09f, 0.6f}, 0.018f, 6);
    b.Box({0.034f, 0.01f, 0.08f}, Place::Turned({0.0f, -0.004f, -0.56f}, {-6.0f, 0.0f, 0.0f}), 0.003f);
}

// A smoke grenade upright: the can, its fuse head, the lever along its side and the pull ring.
void SmokeGrenade(Builder& b) {
    b.Use("painted_metal", {0.3f, 0.42f, 0.26f, 1.0f});
    b.Lathe({{0.0f, 0.0f}, {0.03f, 0.0f}, {0.032f, 0.005f}, {0.032f, 0.105f}, {0.03f, 0.11f}, {0.0f, 0.11f}}, 16);
    b.Use("painted_metal", {0.86f, 0.85f, 0.8f, 1.0f});
    b.Box({0.05f, 0.004f, 0.066f}, Place::At({0.0f, 0.06f, 0.0f}));  // the stripe... as a band
    b.Use("metal", kDarkSteel);
    b.Lathe({{0.014f, 0.11f}, {0.012f, 0.13f}, {0.0f, 0.135f}}, 10);
    b.Box({0.014f, 0.1f, 0.006f}, Place::Turned({0.0f, 0.09f, 0.036f}, {-6.0f, 0.0f, 0.0f}), 0.002f);
    b.Use("metal", kSteel);
    b.Torus(0.013f, 0.002f, 14, 5, Place::Turned({0.022f, 0.125f, 0.0f}, {0.0f, 0.0f, 90.0f}));
}

// A spray can upright: the can with its domed shoulder, the cap and the nozzle facing +z.
void PaintSpray(Builder& b) {
    b.Use("painted_metal", {0.2f, 0.5f, 0.85f, 1.0f});
    b.Lathe({{0.0f, 0.0f}, {0.031f, 0.0f}, {0.033f, 0.006f}, {0.033f, 0.16f}, {0.028f, 0.175f}, {0.016f, 0.185f},
             {0.0f, 0.187f}},
            18, {}, false);
    b.Use("plastic", kWhite);
    b.Lathe({{0.012f, 0.185f}, {0.012f, 0.205f}, {0.0f, 0.207f}}, 12);
    b.Use("plastic", kBlack);
    b.Box({0.008f, 0.008f, 0.012f}, Place::At({0.0f, 0.198f, 0.013f}));
}

// One leaf of the fridge: a rounded slab with its handle bar on the outer (-z) face at +x.
void FridgeDoor(Builder& b) {
    b.Use("painted_metal", {0.93f, 0.93f, 0.95f, 1.0f});
    b.Box({0.7f, 0.85f, 0.04f}, {}, 0.015f);
    b.Use("metal", kSteel);
    b.Box({0.025f, 0.5f, 0.03f}, Place::At({0.3f, 0.0f, -0.045f}), 0.008f);
    b.Box({0.02f, 0.02f, 0.03f}, Place::At({0.3f, 0.23f, -0.028f}));
    b.Box({0.02f, 0.02f, 0.03f}, Place::At({0.3f, -0.23f, -0.028f}));
}

// A panel of bars in x-y: rails top and bottom, uprights between.
void Bars(Builder& b, float w, float h, int count) {
    b.Use("rusty_metal", {0.3f, 0.28f, 0.27f, 1.0f});
    b.Box({w, 0.05f, 0.05f}, Place::At({0.0f, h * 0.5f - 0.025f, 0.0f}), 0.008f);
    b.Box({w, 0.05f, 0.05f}, Place::At({0.0f, -h * 0.5f + 0.025f, 0.0f}), 0.008f);
    b.Box({w, 0.035f, 0.035f}, Place::At({0.0f, -h * 0.1f, 0.0f}), 0.006f);
    for (int i = 0; i < count; ++i) {
        const float x = -w * 0.5f + 0.03f + (w - 0.06f) * static_cast<float>(i) / static_cast<float>(count - 1);
        b.Rod({x, -h * 0.5f, 0.0f}, {x, h * 0.5f, 0.0f}, 0.022f, 6);
    }
}

void CageBars(Builder& b) { Bars(b, 1.0f, 2.0f, 8); }

// A whole cage on its own: four sides of bars under a barred roof.
void Cage(Builder& b) {
    for (int side = 0; side < 4; ++side) {
        Model panel;
        Builder pb(panel);
        Bars(pb, 1.2f, 2.0f, 9);
        const Quat turn = QuatFromEulerDegrees({0.0f, 90.0f * static_cast<float>(side), 0.0f});
        for (const Part& p : panel.parts) {
            b.Use(p.material, p.vertices.empty() ? Vec4(1.0f) : p.vertices.front().color);
            const auto base = static_cast<std::uint32_t>(b.part().vertices.size());
            for (Vertex v : p.vertices) {
                v.position = turn * (v.position + Vec3(0.0f, 0.0f, 0.6f));
                v.normal = turn * v.normal;
                b.part().vertices.push_back(v);
            }
            for (std::uint32_t i : p.indices) b.part().indices.push_back(base + i);
        }
    }
    b.Use("rusty_metal", {0.3f, 0.28f, 0.27f, 1.0f});
    for (int i = 0; i < 5; ++i) {
        const float x = -0.5f + 0.25f * static_cast<float>(i);
        b.Box({0.03f, 0.03f, 1.2f}, Place::At({x, 1.0f, 0.0f}));
    }
}

// A shoe print on the ground, toe towards +z: the sole and the heel, a few millimetres high.
void Footprint(Builder& b) {
    b.Use("soil", {0.95f, 0.85f, 0.55f, 1.0f}, 0.5f);
    std::vector<Vec2> sole;
    for (int i = 0; i < 14; ++i) {
        const float a = 3.14159265f * 2.0f * static_cast<float>(i) / 14.0f;
        sole.push_back({0.045f * std::cos(a) + 0.006f * std::sin(a), 0.055f * std::sin(a)});
    }
    b.Extrude(sole, 0.004f, Place::Turned({0.0f, 0.0f, 0.05f}, {90.0f, 0.0f, 0.0f}));
    std::vector<Vec2> heel;
    for (int i = 0; i < 10; ++i) {
        const float a = 3.14159265f * 2.0f * static_cast<float>(i) / 10.0f;
        heel.push_back({0.034f * std::cos(a), 0.036f * std::sin(a)});
    }
    b.Extrude(heel, 0.004f, Place::Turned({0.0f, 0.0f, -0.075f}, {90.0f, 0.0f, 0.0f}));
}

// The cage's gate: a panel of bars with a padlock hanging on its free (+x) side.
void CageDoor(Builder& b) {
    Bars(b, 1.0f, 1.8f, 7);
    b.Use("metal", kBrass);
    b.Box({0.07f, 0.06f, 0.03f}, Place::At({0.44f, 0.0f, -0.045f}), 0.008f);
    b.Use("metal", kSteel);
    b.Torus(0.022f, 0.005f, 12, 5, Place::Turned({0.44f, 0.04f, -0.045f}, {90.0f, 0.0f, 0.0f}));
}

// The villain's van along z, the cab at +z: box body with a sloped bonnet, glass all round and
// bumpers and lamps; its wheels are objects of their own ("wheel").
void Van(Builder& b) {
    b.Use("painted_metal", {0.55f, 0.5f, 0.42f, 1.0f});
    b.Box({2.3f, 1.75f, 4.0f}, Place::At({0.0f, 0.225f, -0.7f}), 0.12f);  // the box body, y -1.15..1.15
    std::vector<Vec2> side{{-1.3f, -0.65f}, {1.55f, -0.65f}, {2.7f, -0.55f}, {2.7f, -0.05f}, {2.45f, 0.15f},
                           {1.7f, 0.95f}, {1.3f, 1.05f}};
    b.Extrude(side, 2.3f, Place{{0.0f, 0.0f, 0.0f}, QuatFromEulerDegrees({0.0f, -90.0f, 0.0f})});
    b.Use("glass", kGlass);
    b.Box({2.0f, 0.62f, 0.04f}, Place::Turned({0.0f, 0.5f, 2.1f}, {-44.0f, 0.0f, 0.0f}));
    b.Box({2.34f, 0.5f, 0.55f}, Place::At({0.0f, 0.6f, 1.45f}));  // the cab's side windows
    b.Use("metal", kDarkSteel);
    b.Box({2.36f, 0.2f, 0.15f}, Place::At({0.0f, -0.75f, 2.66f}), 0.04f);
    b.Box({2.36f, 0.2f, 0.15f}, Place::At({0.0f, -0.75f, -2.66f}), 0.04f);
    b.Box({0.02f, 0.05f, 0.3f}, Place::At({1.17f, 0.05f, 0.3f}));  // the side door's handle
    b.Use("glass", {1.0f, 0.95f, 0.8f, 1.0f}, 0.8f);
    b.Box({0.3f, 0.14f, 0.05f}, Place::At({0.8f, -0.3f, 2.7f}), 0.02f);
    b.Box({0.3f, 0.14f, 0.05f}, Place::At({-0.8f, -0.3f, 2.7f}), 0.02f);
    b.Use("glass", {0.9f, 0.1f, 0.08f, 1.0f}, 0.5f);
    b.Box({0.12f, 0.3f, 0.04f}, Place::At({1.0f, -0.3f, -2.71f}));
    b.Box({0.12f, 0.3f, 0.04f}, Place::At({-1.0f, -0.3f, -2.71f}));
}

// A wheel standing along y (its object turns it onto its side): tyre and hub.
void Wheel(Builder& b) {
    b.Use("rubber", {0.07f, 0.07f, 0.075f, 1.0f});
    b.Lathe({{0.24f, -0.15f}, {0.36f, -0.15f}, {0.4f, -0.1f}, {0.4f, 0.1f}, {0.36f, 0.15f}, {0.24f, 0.15f}}, 24);
    b.Use("metal", kSteel);
    b.Lathe({{0.0f, -0.13f}, {0.24f, -0.13f}, {0.24f, 0.13f}, {0.08f, 0.15f}, {0.0f, 0.15f}}, 16);
}

// An up-and-over garage door: four ribbed sections and a handle on its outer (-z) face.
void GarageDoor(Builder& b) {
    b.Use("painted_metal", {0.46f, 0.48f, 0.5f, 1.0f});
    for (int i = 0; i < 4; ++i)
        b.Box({2.6f, 0.58f, 0.07f}, Place::At({0.0f, -0.9f + 0.6f * static_cast<float>(i), 0.0f}), 0.02f);
    b.Use("metal", kDarkSteel);
    b.Box({0.3f, 0.05f, 0.04f}, Place::At({0.0f, -0.6f, -0.05f}), 0.01f);
}

// A roller shutter: narrow slats and a bottom bar.
void Shutter(Builder& b) {
    b.Use("metal", {0.5f, 0.52f, 0.55f, 1.0f});
    for (int i = 0; i < 16; ++i)
        b.Box({2.6f, 0.145f, 0.05f}, Place::At({0.0f, -1.125f + 0.15f * static_cast<float>(i), 0.0f}), 0.018f);
    b.Use("metal", kDarkSteel);
    b.Box({2.62f, 0.08f, 0.08f}, Place::At({0.0f, -1.16f, 0.0f}), 0.015f);
}

// A sash window: painted frame, a glazing bar across and the glass.
void Window(Builder& b) {
    b.Use("painted_door", {0.85f, 0.84f, 0.8f, 1.0f});
    b.Box({1.0f, 0.08f, 0.05f}, Place::At({0.0f, 0.46f, 0.0f}), 0.01f);
    b.Box({1.0f, 0.08f, 0.05f}, Place::At({0.0f, -0.46f, 0.0f}), 0.01f);
    b.Box({0.08f, 0.84f, 0.05f}, Place::At({-0.46f, 0.0f, 0.0f}), 0.01f);
    b.Box({0.08f, 0.84f, 0.05f}, Place::At({0.46f, 0.0f, 0.0f}), 0.01f);
    b.Box({0.84f, 0.04f, 0.03f}, Place::At({0.0f, 0.0f, 0.0f}));
    b.Use("glass", kGlass);
    b.Box({0.84f, 0.84f, 0.01f});
}

// The plate of a light switch (its lever is an object of its own).
void LightSwitch(Builder& b) {
    b.Use("plastic", {0.88f, 0.86f, 0.8f, 1.0f});
    b.Box({0.12f, 0.18f, 0.02f}, Place::At({0.0f, 0.0f, 0.01f}), 0.006f);
    b.Use("plastic", {0.7f, 0.68f, 0.64f, 1.0f});
    b.Box({0.05f, 0.09f, 0.02f}, Place::At({0.0f, 0.0f, -0.005f}), 0.004f);
}

// A steering wheel with the horn pad in its middle, in x-y, facing -z.
void Horn(Builder& b) {
    b.Use("rubber", kBlack);
    b.Torus(0.17f, 0.014f, 28, 8, Place::Turned({}, {90.0f, 0.0f, 0.0f}));
    b.Rod({-0.16f, 0.0f, 0.0f}, {0.16f, 0.0f, 0.0f}, 0.02f, 6);
    b.Rod({0.0f, 0.0f, 0.0f}, {0.0f, -0.16f, 0.0f}, 0.02f, 6);
    b.Use("plastic", {0.85f, 0.72f, 0.2f, 1.0f}, 0.15f);
    b.Lathe({{0.075f, 0.0f}, {0.07f, 0.03f}, {0.0f, 0.035f}}, 16, Place::Turned({}, {-90.0f, 0.0f, 0.0f}));
}

// A portable radio: cabinet, speaker grille, dial, handle and aerial.
void Radio(Builder& b) {
    b.Use("plastic", {0.35f, 0.22f, 0.14f, 1.0f});
    b.Box({0.34f, 0.2f, 0.1f}, Place::At({0.0f, 0.1f, 0.0f}), 0.02f);
    b.Use("metal", kDarkSteel);
    b.Lathe({{0.06f, 0.0f}, {0.06f, 0.01f}, {0.0f, 0.011f}}, 20,
            Place::Turned({-0.07f, 0.1f, 0.05f}, {90.0f, 0.0f, 0.0f}));
    b.Box({0.015f, 0.15f, 0.015f}, Place::At({-0.15f, 0.27f, 0.0f}));
    b.Box({0.015f, 0.15f, 0.015f}, Place::At({0.15f, 0.27f, 0.0f}));
    b.Box({0.31f, 0.02f, 0.02f}, Place::At({0.0f, 0.345f, 0.0f}), 0.005f);
    b.Use("metal", kSteel);
    b.Rod({0.13f, 0.2f, -0.02f}, {0.2f, 0.52f, -0.02f}, 0.006f, 5);
    b.Use("glass", {1.0f, 0.75f, 0.4f, 1.0f}, 0.6f);
    b.Box({0.1f, 0.04f, 0.01f}, Place::At({0.09f, 0.14f, 0.05f}));
}

// A panelled door leaf with a knob on each face at its free (+x) side.
void Door(Builder& b) {
    b.Use("painted_door", {0.42f, 0.28f, 0.18f, 1.0f});
    b.Box({0.9f, 2.1f, 0.045f}, {}, 0.008f);
    for (float face : {-1.0f, 1.0f})
        for (auto [x, y, h] : {std::array{-0.17f, 0.45f, 0.8f}, {0.17f, 0.45f, 0.8f}, {-0.17f, -0.5f, 0.7f},
                               {0.17f, -0.5f, 0.7f}})
            b.Box({0.28f, h, 0.02f}, Place::At({x, y, face * 0.024f}), 0.008f);
    b.Use("metal", kBrass);
    for (float face : {-1.0f, 1.0f}) {
        b.Rod({0.36f, -0.05f, face * 0.02f}, {0.36f, -0.05f, face * 0.06f}, 0.015f, 8);
        b.Ellipsoid({0.055f, 0.055f, 0.03f}, 10, Place::At({0.36f, -0.05f, face * 0.07f}));
    }
}

// The way out: a lit doorway, posts and lintel with a lamp strip and a glowing threshold.
void FinishGate(Builder& b) {
    b.Use("wood_planks", {0.32f, 0.22f, 0.14f, 1.0f});
    b.Box({0.16f, 2.4f, 0.2f}, Place::At({-0.92f, 0.0f, 0.0f}), 0.02f);
    b.Box({0.16f, 2.4f, 0.2f}, Place::At({0.92f, 0.0f, 0.0f}), 0.02f);
    b.Box({2.0f, 0.18f, 0.26f}, Place::At({0.0f, 1.11f, 0.0f}), 0.02f);
    b.Use("glass", {1.0f, 0.88f, 0.6f, 1.0f}, 1.0f);
    b.Box({1.6f, 0.05f, 0.05f}, Place::At({0.0f, 0.99f, 0.0f}));
    b.Box({0.04f, 1.9f, 0.04f}, Place::At({-0.82f, -0.1f, 0.0f}));
    b.Box({0.04f, 1.9f, 0.04f}, Place::At({0.82f, -0.1f, 0.0f}));
    b.Use("concrete", {1.0f, 0.85f, 0.55f, 1.0f}, 0.6f);
    b.Box({1.68f, 0.02f, 0.6f}, Place::At({0.0f, -1.19f, 0.0f}));
}

struct Recipe {
    std::string_view name;
    void (*build)(Builder&);
};

constexpr std::array kRecipes{
    Recipe{"key", Key},
    Recipe{"map", Map},
    Recipe{"ice_cream", IceCream},
    Recipe{"drill", Drill},
    Recipe{"cutter", Cutter},
    Recipe{"rod", Rod},
    Recipe{"smoke_grenade", SmokeGrenade},
    Recipe{"paint_spray", PaintSpray},
    Recipe{"fridge_door", FridgeDoor},
    Recipe{"cage_bars", CageBars},
    Recipe{"cage_door", CageDoor},
    Recipe{"cage", Cage},
    Recipe{"footprint", Footprint},
    Recipe{"van", Van},
    Recipe{"wheel", Wheel},
    Recipe{"garage_door", GarageDoor},
    Recipe{"shutter", Shutter},
    Recipe{"window", Window},
    Recipe{"light_switch", LightSwitch},
    Recipe{"horn", Horn},
    Recipe{"radio", Radio},
    Recipe{"door", Door},
    Recipe{"finish_gate", FinishGate},
};

constexpr auto kNames = [] {
    std::array<std::string_view, kRecipes.size()> names{};
    for (std::size_t i = 0; i < kRecipes.size(); ++i) names[i] = kRecipes[i].name;
    return names;
}();

Model Build(const Recipe& recipe) {
    Model m;
    Builder b(m);
    recipe.build(b);
    ComputeBounds(m);
    const Vec3 centre = (m.boundsMin + m.boundsMax) * 0.5f;
    for (Part& p : m.parts)
        for (Vertex& v : p.vertices) v.position -= centre;
    ComputeBounds(m);
    return m;
}

}  // namespace

std::span<const std::string_view> PropNames() { return kNames; }

const Model* Prop(std::string_view name) {
    // Built all at once on first use (a thread-safe static), then only read.
    static const std::array<Model, kRecipes.size()> models = [] {
        std::array<Model, kRecipes.size()> out;
        for (std::size_t i = 0; i < kRecipes.size(); ++i) out[i] = Build(kRecipes[i]);
        return out;
    }();
    for (std::size_t i = 0; i < kRecipes.size(); ++i)
        if (kRecipes[i].name == name) return &models[i];
    return nullptr;
}

}  // namespace dh::meshgen
