// The fixture house.

#include "desktop/bench_house.h"

#include <cmath>
#include <cstdint>

#include "platform/flicker.h"
#include "platform/render.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace dh {

namespace {

// Small fixed variations (plank shades, book sizes) from a hash, so the house is the same in
// every run without touching the engine's random generator.
float Vary(uint32_t seed) {
    // Unsigned arithmetic wraps, so the mixing gives the same bits everywhere. A seed of 0 passes
    // through every step as 0 and returns 0.0.
    seed ^= seed >> 16;
    seed *= 0x7feb352dU;
    seed ^= seed >> 15;
    seed *= 0x846ca68bU;
    seed ^= seed >> 16;
    // The low 24 bits are kept because a float holds them exactly. The result runs from 0 to 1
    // with both ends possible.
    return static_cast<float>(seed & 0xffffff) / static_cast<float>(0xffffff);
}

// Adds objects with their shapes or lights to the scene. Two things carry over from call to call:
// the material that Part reads and the counter behind next(). The order of calls therefore decides
// what later parts look like.
class Builder {
public:
    explicit Builder(Engine& engine) : engine_(engine) {}

    // The scene owns the new object. The reference is to the object itself, not to its slot in the
    // list, so it stays good when more roots are added.
    GameObject& Root(StagedScene& out, const std::string& name) {
        out.roots.push_back(std::make_unique<GameObject>(engine_, name));
        return *out.roots.back();
    }

    // Position and yaw (in degrees) are relative to the parent, so a piece of furniture is built
    // around its own origin and turned as a whole.
    GameObject& Part(GameObject& parent, ShapeKind kind, Vec3 position, Vec3 size, Vec4 color,
                     float yaw = 0.0f, float emissive = 0.0f) {
        GameObject& o = parent.CreateChild(std::string("p").append(std::to_string(parent.childCount())));
        o.transform().SetLocalPosition(position);
        if (yaw != 0.0f) o.transform().SetLocalRotation(QuatFromEulerDegrees({0.0f, yaw, 0.0f}));
        auto& s = o.AddComponent<Shape>();
        s.kind = kind;
        s.size = size;
        s.color = color;
        s.emissive = emissive;
        // The material is read as the part is made, so a later MadeOf leaves earlier parts as they
        // are.
        s.material = material_;
        return o;
    }

    // What the parts made from now on are made of ("" for the plain colour).
    Builder& MadeOf(const char* material) {
        // Only the pointer is kept, so the text must outlive its use here. The callers pass string
        // literals, which do.
        material_ = material;
        return *this;
    }

    GameObject& Box(GameObject& parent, Vec3 position, Vec3 size, Vec4 color, float yaw = 0.0f) {
        return Part(parent, ShapeKind::Box, position, size, color, yaw);
    }

    // Makes the light alone, with nothing to see at its position; callers add a glowing shape
    // beside it. With a flicker of 0 the light gets no Flicker component and burns steadily.
    void Lamp(GameObject& parent, Vec3 position, Vec4 color, float intensity, float range, float flicker = 0.0f) {
        GameObject& o = parent.CreateChild("lamp" + std::to_string(parent.childCount()));
        o.transform().SetLocalPosition(position);
        auto& l = o.AddComponent<Light>();
        l.type = LightType::Point;
        l.color = color;
        l.intensity = intensity;
        l.range = range;
        if (flicker > 0.0f) {
            auto& f = o.AddComponent<Flicker>();
            f.amount = flicker;
            f.speed = 12.0f;
        }
    }

    // Counts before returning, so the first seed is 1 and not 0, for which Vary gives 0.
    uint32_t next() { return ++counter_; }

private:
    Engine& engine_;
    uint32_t counter_ = 0;
    const char* material_ = "";
};

const Vec4 kWood{0.36f, 0.25f, 0.16f, 1.0f};
const Vec4 kDarkWood{0.22f, 0.15f, 0.10f, 1.0f};
const Vec4 kWall{0.45f, 0.42f, 0.38f, 1.0f};
const Vec4 kFabric{0.32f, 0.12f, 0.12f, 1.0f};
const Vec4 kFlame{1.0f, 0.72f, 0.35f, 1.0f};

// Alpha is left alone, so shading never changes how see-through a part is. An amount above 1
// brightens, and nothing clamps the result.
Vec4 Shade(Vec4 c, float amount) {
    return {c.r * amount, c.g * amount, c.b * amount, c.a};
}

// The back stands at z = -0.2 in the chair's own space. Yaw 0 thus suits a chair on the table's -z
// side, and 180 turns the back outwards on the other side.
void Chair(Builder& b, GameObject& room, Vec3 at, float yaw) {
    GameObject& chair = room.CreateChild("chair" + std::to_string(room.childCount()));
    chair.transform().SetLocalPosition(at);
    chair.transform().SetLocalRotation(QuatFromEulerDegrees({0, yaw, 0}));
    b.MadeOf("wood_planks");
    b.Box(chair, {0, 0.45f, 0}, {0.45f, 0.05f, 0.45f}, kWood);
    // The legs reach y = 0.445 while the underside of the seat is at 0.425, so they end inside it
    // and leave no gap.
    for (float x : {-0.2f, 0.2f})
        for (float z : {-0.2f, 0.2f}) b.Box(chair, {x, 0.22f, z}, {0.05f, 0.45f, 0.05f}, kDarkWood);
    b.Box(chair, {0, 0.75f, -0.2f}, {0.45f, 0.55f, 0.04f}, kWood);
}

// The origin is on the floor, in the middle of the shelf, with the back panel on the -z side. Yaw
// has to turn that side to the wall.
void Shelf(Builder& b, GameObject& room, Vec3 at, float yaw, uint32_t seed) {
    GameObject& shelf = room.CreateChild("shelf" + std::to_string(room.childCount()));
    shelf.transform().SetLocalPosition(at);
    shelf.transform().SetLocalRotation(QuatFromEulerDegrees({0, yaw, 0}));
    b.MadeOf("wood_planks");
    b.Box(shelf, {-0.9f, 1.0f, 0}, {0.05f, 2.0f, 0.35f}, kDarkWood);
    b.Box(shelf, {0.9f, 1.0f, 0}, {0.05f, 2.0f, 0.35f}, kDarkWood);
    b.Box(shelf, {0, 1.0f, -0.16f}, {1.8f, 2.0f, 0.03f}, kDarkWood);
    for (int level = 0; level < 4; ++level) {
        const float y = 0.1f + 0.5f * static_cast<float>(level);
        b.Box(shelf, {0, y, 0}, {1.8f, 0.04f, 0.35f}, kWood);
        float x = -0.85f;
        // x is the left edge of the next book. Ten books at their widest take 1.55 m with their
        // gaps, from -0.85 to 0.70, which stays inside the side panels at 0.9.
        for (int book = 0; book < 10 && x < 0.8f; ++book) {
            // One value sets width, height and most of the colour, so thicker books are also
            // taller: 0.5 gives 0.11 by 0.34. The step of 17 per level exceeds the ten books, so
            // no two books of a shelf share this seed.
            const float v = Vary(seed * 131 + static_cast<uint32_t>(level * 17 + book));
            const float w = 0.08f + 0.06f * v, h = 0.28f + 0.12f * v;
            const Vec4 c{0.2f + 0.4f * v, 0.12f + 0.2f * Vary(seed + static_cast<uint32_t>(book)),
                         0.1f + 0.15f * v, 1.0f};
            // Boxes are placed by their centre, hence the half width and half height. The 0.02 is
            // half the board's thickness, which stands the book on top of it.
            b.MadeOf("paper").Box(shelf, {x + w * 0.5f, y + 0.02f + h * 0.5f, 0.02f}, {w, h, 0.24f}, c);
            // The material stays set until changed, so it goes back to wood for the next level's
            // board.
            b.MadeOf("wood_planks");
            x += w + 0.015f;
        }
    }
}

void Candle(Builder& b, GameObject& room, Vec3 at) {
    b.MadeOf("plastic").Part(room, ShapeKind::Cylinder, at + Vec3{0, 0.1f, 0}, {0.06f, 0.2f, 0.06f},
                             {0.9f, 0.88f, 0.8f, 1.0f});
    b.MadeOf("").Part(room, ShapeKind::Sphere, at + Vec3{0, 0.24f, 0}, {0.04f, 0.07f, 0.04f}, kFlame, 0.0f, 1.0f);
    b.Lamp(room, at + Vec3{0, 0.3f, 0}, {1.0f, 0.7f, 0.4f, 1.0f}, 0.8f, 3.5f, 0.3f);
}

// Furnishes one 8 by 8 m room around its centre, with the floor's surface at y = 0 and the ceiling
// at 3. The rooms share one layout; the index changes only the shades, sizes and small offsets
// drawn from the seed.
void Room(Builder& b, GameObject& house, int index, Vec3 centre) {
    GameObject& room = house.CreateChild("Room" + std::to_string(index));
    room.transform().SetLocalPosition(centre);
    // Seeds of neighbouring rooms lie 7919 apart, well beyond the offsets up to 905 added below,
    // so those draws do not repeat from room to room.
    const uint32_t seed = static_cast<uint32_t>(index + 1) * 7919;
    // Floor boards.
    b.MadeOf("wood_floor");
    // 32 boards at 0.25 m cover the 8 m from wall to wall. Being 0.24 wide, they leave a 1 cm
    // joint between them.
    for (int i = 0; i < 32; ++i) {
        const float x = -3.875f + 0.25f * static_cast<float>(i);
        b.Box(room, {x, -0.05f, 0}, {0.24f, 0.1f, 8.0f},
              Shade(kWood, 0.8f + 0.35f * Vary(seed + static_cast<uint32_t>(i))));
    }
    // Ceiling and beams.
    b.MadeOf("plaster").Part(room, ShapeKind::Plane, {0, 3.0f, 0}, {8, 0, 8}, Shade(kWall, 0.7f), 0.0f)
        .transform()
        .SetLocalRotation(QuatFromEulerDegrees({180, 0, 0}));
    b.MadeOf("wood_planks");
    for (int i = 0; i < 8; ++i)
        b.Box(room, {-3.5f + static_cast<float>(i), 2.9f, 0}, {0.15f, 0.2f, 8.0f}, kDarkWood);
    // Table with a cloth, chairs around it.
    b.Box(room, {0, 0.75f, 0}, {1.8f, 0.06f, 1.0f}, kWood);
    for (float x : {-0.8f, 0.8f})
        for (float z : {-0.4f, 0.4f}) b.Box(room, {x, 0.37f, z}, {0.07f, 0.74f, 0.07f}, kDarkWood);
    // The table's top is at 0.78, so the cloth, 0.01 thick and centred at 0.785, lies right on it.
    b.MadeOf("fabric").Box(room, {0, 0.785f, 0}, {1.2f, 0.01f, 1.1f}, {0.55f, 0.52f, 0.45f, 1.0f});
    Chair(b, room, {0, 0, -0.85f}, 0);
    Chair(b, room, {0, 0, 0.85f}, 180);
    Chair(b, room, {-1.25f, 0, 0}, 90);
    Chair(b, room, {1.25f, 0, 0}, -90);
    // Bottles and plates on the table.
    for (int i = 0; i < 12; ++i) {
        const float v = Vary(seed + 500 + static_cast<uint32_t>(i));
        const Vec3 at{-0.75f + 0.13f * static_cast<float>(i), 0.9f, -0.25f + 0.5f * v};
        // Every third item is a plate, giving four plates and eight bottles. Plates are lowered by
        // 0.1 to rest on the cloth at 0.79.
        b.MadeOf(i % 3 == 0 ? "tiles" : "glass");
        if (i % 3 == 0)
            b.Part(room, ShapeKind::Cylinder, at - Vec3{0, 0.1f, 0}, {0.2f, 0.02f, 0.2f},
                   {0.8f, 0.8f, 0.75f, 1.0f});
        else
            b.Part(room, ShapeKind::Cylinder, at, {0.07f, 0.22f + 0.1f * v, 0.07f},
                   {0.1f, 0.3f + 0.3f * v, 0.15f, 0.75f});
    }
    Shelf(b, room, {-2.0f, 0, 3.75f}, 180, seed);
    Shelf(b, room, {3.75f, 0, 1.5f}, -90, seed + 1);
    // A bed or sofa against the wall.
    b.MadeOf("wood_planks").Box(room, {-2.6f, 0.25f, -2.4f}, {2.0f, 0.5f, 1.4f}, kDarkWood);
    b.MadeOf("fabric").Box(room, {-2.6f, 0.6f, -2.4f}, {1.9f, 0.2f, 1.3f}, kFabric);
    b.MadeOf("wood_planks").Box(room, {-2.6f, 0.9f, -3.05f}, {2.0f, 0.8f, 0.12f}, kDarkWood);
    b.MadeOf("fabric");
    b.Part(room, ShapeKind::Capsule, {-3.2f, 0.8f, -2.4f}, {0.35f, 0.9f, 0.35f}, {0.7f, 0.68f, 0.6f, 1.0f},
           90.0f);
    // Crates in a corner, a rug, pictures on the walls.
    b.MadeOf("wood_planks");
    // Crates 0 to 3 stand on the floor two by two; 4 and 5 share the columns of 0 and 1, raised by
    // 0.7. That is the largest crate size, so a raised crate never cuts into the one below.
    for (int i = 0; i < 6; ++i) {
        const float v = Vary(seed + 900 + static_cast<uint32_t>(i));
        const float s = 0.4f + 0.3f * v;
        b.Box(room,
              {2.6f + 0.7f * static_cast<float>(i % 2), s * 0.5f + (i >= 4 ? 0.7f : 0.0f),
               -2.5f - 0.7f * static_cast<float>((i / 2) % 2)},
              {s, s, s}, Shade(kWood, 0.7f + 0.4f * v), 20.0f * v);
    }
    // The rug lies 0.011 above the boards, since two surfaces at the same height would flicker
    // through each other.
    b.MadeOf("fabric").Part(room, ShapeKind::Plane, {0, 0.011f, 0}, {3.0f, 0, 2.2f}, {0.35f, 0.08f, 0.08f, 1.0f});
    for (int i = 0; i < 4; ++i) {
        const float x = -2.5f + 1.6f * static_cast<float>(i);
        b.MadeOf("wood_planks").Box(room, {x, 1.8f, -3.9f}, {0.7f, 0.9f, 0.05f}, kDarkWood);
        // The picture's face is at z = -3.86 and the frame's at -3.875, so the picture shows in
        // front of the frame.
        b.MadeOf("paper").Box(room, {x, 1.8f, -3.87f}, {0.56f, 0.76f, 0.02f},
              Shade({0.3f, 0.3f, 0.35f, 1.0f}, 0.6f + 0.5f * Vary(seed + static_cast<uint32_t>(i))));
    }
    Candle(b, room, {0.3f, 0.78f, 0.1f});
    Candle(b, room, {-0.4f, 0.78f, -0.1f});
    // 1.62 is the upper face of the first shelf's top board, so this candle must move if that
    // shelf does.
    Candle(b, room, {-2.0f, 1.62f, 3.6f});
    // The hanging lamp.
    b.MadeOf("metal").Part(room, ShapeKind::Cylinder, {0, 2.6f, 0}, {0.02f, 0.6f, 0.02f}, kDarkWood);
    b.MadeOf("glass").Part(room, ShapeKind::Sphere, {0, 2.25f, 0}, {0.25f, 0.25f, 0.25f}, {1.0f, 0.85f, 0.6f, 1.0f}, 0.0f,
           0.9f);
    // The light hangs just below the glass globe, whose lowest point is at 2.125.
    b.Lamp(room, {0, 2.1f, 0}, {1.0f, 0.8f, 0.55f, 1.0f}, 1.3f, 7.5f);
}

// Walls of upright boards, with a door gap (of 1.6 m) at `door` along the wall, or none.
void Wall(Builder& b, GameObject& house, Vec3 from, Vec3 to, float door) {
    // The two ends must differ, or the division by the length below has no meaning.
    const Vec3 d = to - from;
    const float length = glm::length(d);
    const Vec3 dir = d / length;
    // Turns a board's z axis along the wall: 90 degrees for a wall along +x, 0 for one along +z.
    // The 0.12 in its size is then the wall's thickness.
    const float yaw = glm::degrees(std::atan2(dir.x, dir.z));
    // The fraction is dropped, so a wall's length should be a multiple of 0.5 m to be covered to
    // its end. The walls here are 24 and 16 m long.
    const int boards = static_cast<int>(length / 0.5f);
    b.MadeOf("wood_planks");
    for (int i = 0; i < boards; ++i) {
        const float s = (static_cast<float>(i) + 0.5f) * 0.5f;
        // Tests the middle of each board. With a door at 4.0 the boards at 3.25, 3.75, 4.25 and
        // 4.75 give way, opening the wall from 3.0 to 5.0. A negative door skips the test.
        if (door >= 0.0f && std::abs(s - door) < 0.8f) {
            // The piece above the door spans 2.2 to 3.0 m in height, which leaves 2.2 m to walk
            // through.
            b.Box(house, from + dir * s + Vec3{0, 2.6f, 0}, {0.12f, 0.8f, 0.5f}, Shade(kWall, 0.9f), yaw);
            continue;
        }
        // Only full boards draw from the counter, so moving a door or reordering the walls changes
        // the shade of the boards built afterwards.
        b.Box(house, from + dir * s + Vec3{0, 1.5f, 0}, {0.12f, 3.0f, 0.49f},
              Shade(kWall, 0.85f + 0.25f * Vary(b.next())), yaw);
    }
}

void Yard(Builder& b, GameObject& yard) {
    // The grass lies at -0.12, below the underside of the floor boards at -0.1, so it does not
    // show through the rooms.
    b.MadeOf("grass").Part(yard, ShapeKind::Plane, {0, -0.12f, 0}, {80, 0, 60}, {0.1f, 0.13f, 0.08f, 1.0f});
    b.MadeOf("wood_planks");
    // Fence posts and rails around the plot.
    const float hx = 22.0f, hz = 16.0f;
    const Vec3 corners[] = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    for (int side = 0; side < 4; ++side) {
        const Vec3 a = corners[side], c = corners[(side + 1) % 4];
        const float len = glm::length(c - a);
        const Vec3 dir = (c - a) / len;
        const float yaw = glm::degrees(std::atan2(dir.x, dir.z));
        // A post stands at s and its two rails run from s to s + 1.2, where the next post comes.
        for (float s = 0.0f; s < len; s += 1.2f) {
            b.Box(yard, a + dir * s + Vec3{0, 0.6f, 0}, {0.1f, 1.2f, 0.1f}, kDarkWood);
            for (float y : {0.4f, 0.95f})
                b.Box(yard, a + dir * (s + 0.6f) + Vec3{0, y, 0}, {0.04f, 0.08f, 1.2f}, kDarkWood, yaw);
        }
    }
    // Dead trees, gravestones and stones.
    for (int i = 0; i < 30; ++i) {
        const float a = 6.2832f * static_cast<float>(i) / 30.0f;
        // The radius is 17 to 20 m and z is squeezed to three quarters, so the trunks stay within
        // 20 by 15 m, inside the fence at 22 by 16.
        const float r = 17.0f + 3.0f * Vary(static_cast<uint32_t>(i) * 3);
        const Vec3 at{std::cos(a) * r, 0, std::sin(a) * r * 0.75f};
        b.MadeOf("wood_planks").Part(yard, ShapeKind::Cylinder, at + Vec3{0, 2.0f, 0}, {0.35f, 4.0f, 0.35f},
               {0.18f, 0.14f, 0.1f, 1.0f});
        b.MadeOf("grass");
        for (int k = 0; k < 3; ++k)
            b.Part(yard, ShapeKind::Sphere,
                   at + Vec3{0.4f * static_cast<float>(k - 1), 3.8f + 0.5f * static_cast<float>(k % 2), 0.3f},
                   {1.6f, 1.2f, 1.6f}, {0.08f, 0.11f, 0.07f, 1.0f});
    }
    // Two rows of twelve: the remainder picks the place in the row, the quotient the row.
    for (int i = 0; i < 24; ++i) {
        const Vec3 at{-14.0f + 1.4f * static_cast<float>(i % 12), 0,
                      10.0f + 1.8f * static_cast<float>(i / 12)};
        b.MadeOf("concrete").Box(yard, at + Vec3{0, 0.45f, 0}, {0.6f, 0.9f, 0.15f}, {0.35f, 0.35f, 0.37f, 1.0f},
              6.0f * (Vary(static_cast<uint32_t>(i)) - 0.5f));
        b.MadeOf("soil").Box(yard, at + Vec3{0, 0.05f, 0.5f}, {0.7f, 0.1f, 1.2f}, {0.12f, 0.1f, 0.08f, 1.0f});
    }
    b.MadeOf("concrete");
    for (int i = 0; i < 120; ++i) {
        // The three seed ranges are 1000 apart and i stays below 120, so place and size are drawn
        // independently.
        const float v = Vary(static_cast<uint32_t>(i) + 7000), w = Vary(static_cast<uint32_t>(i) + 8000);
        const Vec3 at{-20.0f + 40.0f * v, 0.05f, -14.5f + 29.0f * w};
        // The outer walls are at 12 and 8, so this leaves half a metre around them. Seeds come
        // from i, so a skipped stone does not shift the others.
        if (std::abs(at.x) < 12.5f && std::abs(at.z) < 8.5f) continue;  // not inside the house
        const float s = 0.15f + 0.35f * Vary(static_cast<uint32_t>(i) + 9000);
        b.Part(yard, ShapeKind::Sphere, at, {s, s * 0.6f, s}, {0.28f, 0.27f, 0.26f, 1.0f});
    }
    b.Lamp(yard, {-13.0f, 2.5f, -9.5f}, {0.6f, 0.7f, 1.0f, 1.0f}, 1.0f, 10.0f);
    b.MadeOf("glass").Part(yard, ShapeKind::Sphere, {-13.0f, 2.6f, -9.5f}, {0.3f, 0.3f, 0.3f}, {0.7f, 0.8f, 1.0f, 1.0f}, 0.0f,
           1.0f);
    b.MadeOf("rusty_metal").Part(yard, ShapeKind::Cylinder, {-13.0f, 1.25f, -9.5f}, {0.1f, 2.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 1.0f});
}

// Rectangles are x, y, width and height on the 1280x720 canvas: the prompt at 540, 200 wide, is
// centred on 640. The texts are fixed samples.
void Hud(GameObject& canvas) {
    auto text = [&](const std::string& name, const std::string& s, UiRect r, int size, const char* align) {
        auto& t = canvas.CreateChild(name).AddComponent<Text>();
        t.text = s;
        t.rect = r;
        t.fontSize = size;
        t.align = align;
    };
    text("Coins", "Coins 1250", {24, 16, 300, 48}, 30, "left");
    text("Countdown", "01:54", {540, 16, 200, 56}, 40, "center");
    GameObject& prompt = canvas.CreateChild("PickupButton");
    auto& img = prompt.AddComponent<Image>();
    img.color = {0.05f, 0.05f, 0.06f, 0.7f};
    img.rect = {540, 520, 200, 70};
    // The picture, the touch key and the label share one rectangle, so the area that responds is
    // the one drawn. The label names the key too, so change both together.
    auto& key = prompt.AddComponent<TouchKey>();
    key.key.assign(1, 'F');  // one key name; GCC 12 misreads the plain assignment here at -O3
    key.rect = img.rect;
    auto& label = prompt.AddComponent<Text>();
    label.text = "Pick up (F)";
    label.rect = img.rect;
    label.fontSize = 26;
    GameObject& pause = canvas.CreateChild("btn_pause");
    auto& b = pause.AddComponent<Button>();
    b.rect = {1180, 16, 80, 60};
    b.label = "II";
}

}  // namespace

// Adds the roots in a fixed order with a single Builder, whose counter runs on through all the
// walls. Its lights come to 27: four in each of six rooms, the yard lamp, the moon and the torch.
void BuildBenchHouse(Engine& engine, StagedScene& out) {
    Builder b(engine);
    GameObject& settings = b.Root(out, "RenderSettings");
    auto& rs = settings.AddComponent<RenderSettings>();
    rs.fogColor = {0.02f, 0.024f, 0.035f, 1.0f};
    rs.fogDensity = 0.055f;
    rs.ambient = {0.05f, 0.05f, 0.07f, 1.0f};

    GameObject& moon = b.Root(out, "Moon");
    moon.transform().SetLocalRotation(QuatFromEulerDegrees({50, 30, 0}));
    auto& moonLight = moon.AddComponent<Light>();
    moonLight.type = LightType::Directional;
    moonLight.color = {0.45f, 0.55f, 0.8f, 1.0f};
    moonLight.intensity = 0.18f;

    GameObject& house = b.Root(out, "House");
    // Rooms are 8 m wide and their centres 8 m apart, so they fill x from -12 to 12 and z from -8
    // to 8, the lines the outer walls follow.
    const float xs[] = {-8.0f, 0.0f, 8.0f}, zs[] = {-4.0f, 4.0f};
    int index = 0;
    for (float z : zs)
        for (float x : xs) Room(b, house, index++, {x, 0, z});
    // A door is measured from the wall's first end: 12 m from x = -12 puts this one at x = 0.
    // Swapping the ends of a wall would move its door.
    Wall(b, house, {-12, 0, -8}, {12, 0, -8}, 12.0f);
    Wall(b, house, {-12, 0, 8}, {12, 0, 8}, -1.0f);
    Wall(b, house, {-12, 0, -8}, {-12, 0, 8}, -1.0f);
    Wall(b, house, {12, 0, -8}, {12, 0, 8}, 4.0f);
    Wall(b, house, {-12, 0, 0}, {12, 0, 0}, 4.0f);  // one gap per room pair along it
    Wall(b, house, {-4, 0, -8}, {-4, 0, 8}, 4.0f);
    Wall(b, house, {4, 0, -8}, {4, 0, 8}, 12.0f);

    GameObject& yard = b.Root(out, "Yard");
    Yard(b, yard);

    GameObject& player = b.Root(out, "Player");
    // The bench finds the player by this tag to move it each frame; without it the view would
    // stand still.
    player.SetTag("Player");
    // The camera is the player's child and the torch the camera's, so moving or turning the player
    // carries the view and the beam along.
    GameObject& camObject = player.CreateChild("MainCamera");
    camObject.SetTag("MainCamera");
    camObject.transform().SetLocalPosition({0, 1.6f, 0});
    auto& cam = camObject.AddComponent<Camera>();
    cam.fov = 65.0f;
    GameObject& torch = camObject.CreateChild("Torch");
    torch.transform().SetLocalPosition({0.25f, -0.2f, 0.1f});
    auto& torchLight = torch.AddComponent<Light>();
    torchLight.type = LightType::Spot;
    torchLight.color = {1.0f, 0.95f, 0.85f, 1.0f};
    torchLight.intensity = 2.6f;
    torchLight.range = 16.0f;
    torchLight.angle = 50.0f;
    Vec3 p, e;
    // Starts the player where the walk begins, at (9, 0, 0) facing +z, so the scene has a proper
    // view before anything moves it.
    BenchHouseViewpoint(0.0f, p, e);
    player.transform().SetLocalPosition(p);
    player.transform().SetLocalRotation(QuatFromEulerDegrees(e));

    Hud(b.Root(out, "Canvas"));
}

// t runs from 0 to 1 for one full round. The position is at floor level; the camera's own offset
// adds the eye height.
void BenchHouseViewpoint(float t, Vec3& position, Vec3& eulerDegrees) {
    // An ellipse through the six rooms, looking along the way with a slow sway of the head.
    const float a = 6.2832f * t;
    position = {9.0f * std::cos(a), 0.0f, 4.0f * std::sin(a)};
    // The derivative of the position gives the direction of travel. A quarter of the way round, at
    // (0, 0, 4), it points along -x and the yaw is -90.
    const Vec3 tangent{-9.0f * std::sin(a), 0.0f, 4.0f * std::cos(a)};
    const float yaw = glm::degrees(std::atan2(tangent.x, tangent.z));
    // The head nods five times and swings three times a round. Whole numbers bring both back to
    // zero at the end, so the last view meets the first.
    eulerDegrees = {8.0f * std::sin(a * 5.0f), yaw + 25.0f * std::sin(a * 3.0f), 0.0f};
}

}  // namespace dh
