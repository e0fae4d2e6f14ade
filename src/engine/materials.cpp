/*
 * Procedural surface textures, built from integer hashing. A lattice hash feeds value noise,
 * octave sums and cell patterns; one recipe function per material combines these into colour,
 * height and roughness at a point of the tile. Generate samples the recipe over a square grid in a
 * first pass, then in a second turns colour into albedo relative to the tile's mean and height
 * into normals and cavity. TexturesOf runs that once per material, on first request, and hands out
 * the cached result. The material table, the recipe table and the cache share one index, so their
 * orders must agree.
 */
#include "engine/materials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace dh {

namespace {
// A material's position here also picks its recipe and its cache slot, so an insertion or a
// reorder has to be repeated in kRecipes.
constexpr std::array<MaterialInfo, 22> kMaterials{{
    {"wood_floor", 101},  {"wood_planks", 102},   {"tiles", 103},        {"wallpaper", 104},
    {"plaster", 105},     {"brick", 106},         {"concrete", 107},     {"grass", 108},
    {"gravel", 109},      {"soil", 110},          {"metal", 111},        {"rusty_metal", 112},
    {"glass", 113},       {"fabric", 114},        {"painted_door", 115}, {"painted_metal", 116},
    {"plastic", 117},     {"paper", 118},         {"rubber", 119},       {"skin", 120},
    {"roof_shingles", 121}, {"asphalt", 122},
}};

// ---- Seeded, seamless noise. Only integer arithmetic decides a value, so every machine makes
// the same texels (the floating point that follows is plain IEEE arithmetic in a fixed order).

std::uint32_t Hash(std::uint32_t x) {
    // Each step can be undone (a shift-xor, or a multiplication by an odd constant), so two
    // different inputs cannot give the same output. Zero maps to zero.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

std::uint32_t Hash(int x, int y, std::uint32_t seed) {
    // Negative coordinates become large unsigned values, whose multiplication wraps by definition.
    // Hashing y with the seed before x joins in keeps (x, y) and (y, x) from sharing a value.
    return Hash(static_cast<std::uint32_t>(x) * 0x9E3779B1U ^ Hash(static_cast<std::uint32_t>(y) ^ seed));
}

// 0..1 from a lattice point.
float Unit(int x, int y, std::uint32_t seed) {
    // The shift leaves 24 bits, which a float holds exactly, and the divisor is 2^24. The result
    // therefore reaches 0 but stays below 1.
    return static_cast<float>(Hash(x, y, seed) >> 8) / 16777216.0f;
}

// The C++ remainder keeps the sign of i, hence the second step: for i = -1 and period 4, -1 % 4 is
// -1, plus 4 is 3, and 3 % 4 is 3. The period must be positive.
int Wrap(int i, int period) { return ((i % period) + period) % period; }

// The slope is zero at t = 0 and t = 1, so neighbouring noise cells join without a visible crease.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise on a lattice of `across` by `down` cells over the tile, 0..1; (u, v) in tile units
// 0..1. Stretched noise (brushed metal, grass blades) takes fewer cells one way than the other.
float ValueNoise(float u, float v, int across, int down, std::uint32_t seed) {
    // Blends the hashed values of the four lattice corners around the point, first along x, then
    // along y.
    const float x = u * static_cast<float>(across), y = v * static_cast<float>(down);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    // Wrapping the corners makes the tile seamless. With across = 4 and u = 0.9, x is 3.6, so the
    // corners are 3 and Wrap(4, 4) = 0, the same column the left edge starts from.
    const int xa = Wrap(x0, across), xb = Wrap(x0 + 1, across);
    const int ya = Wrap(y0, down), yb = Wrap(y0 + 1, down);
    const float a = Unit(xa, ya, seed), b = Unit(xb, ya, seed);
    const float c = Unit(xa, yb, seed), d = Unit(xb, yb, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float ValueNoise(float u, float v, int period, std::uint32_t seed) { return ValueNoise(u, v, period, period, seed); }

// Octaves of value noise, each twice as fine and half as strong; 0..1.
float Fbm(float u, float v, int period, int octaves, std::uint32_t seed) {
    // Dividing by the summed weights keeps the result in 0..1 for any octave count: three octaves
    // weigh 0.5, 0.25 and 0.125, together 0.875.
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Shifting the period keeps a whole number of cells in each octave (4, 8, 16...), so the
        // sum repeats as its parts do. The seed offset stops the octaves from showing the same
        // pattern at different sizes.
        sum += weight * ValueNoise(u, v, period << o, seed + static_cast<std::uint32_t>(o) * 7919U);
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// Distance to the nearest and second nearest of one jittered point per cell (cells a side).
std::pair<float, float> Cells(float u, float v, int period, std::uint32_t seed, std::uint32_t* id) {
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    // 9 is larger than any distance within the 3 by 3 block of cells, which stays under 3, so the
    // first point tested replaces it.
    float best = 9.0f, second = 9.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // The unwrapped cell places the point and the wrapped one seeds it. A cell beyond the
            // tile's edge thus holds the same jitter as its twin on the far side, but lies next to
            // the sample.
            const int gx = cx + dx, gy = cy + dy;
            const int wx = Wrap(gx, period), wy = Wrap(gy, period);
            const float px = static_cast<float>(gx) + Unit(wx, wy, seed);
            // A changed seed gives y its own jitter; with the same seed the points would all sit
            // on their cells' diagonals.
            const float py = static_cast<float>(gy) + Unit(wx, wy, seed ^ 0x5bd1e995U);
            const float d = std::hypot(px - x, py - y);
            if (d < best) {
                // The old nearest becomes the second nearest before it is overwritten. The id
                // follows the nearest point, and the caller may pass null to go without it.
                second = best;
                best = d;
                if (id) *id = Hash(wx, wy, seed);
            } else if (d < second) {
                second = d;
            }
        }
    return {best, second};
}

// Colours may go above 1, since Generate divides them by the tile's mean and clamps afterwards.
struct Texel {
    float r = 1.0f, g = 1.0f, b = 1.0f;  // relative to the shape's colour
    float height = 0.5f;                   // 0 deepest, 1 highest
    float rough = 0.8f;
};

struct Recipe {
    float metres;    // of surface a tile covers
    float bumpiness; // how steep the height turns into the normal
    // Must depend on its arguments alone and repeat at the tile's edges, or the texture loses its
    // determinism or shows a seam.
    Texel (*texel)(float u, float v, std::uint32_t seed);
};

float Mix(float a, float b, float t) { return a + (b - a) * t; }

// Equal channels, so the pattern changes the brightness of the shape's colour but not its hue.
Texel Grey(float value, float height, float rough) { return {value, value, value, height, rough}; }

// Boards along u: `rows` across the tile, each broken into lengths staggered per row.
Texel Boards(float u, float v, std::uint32_t seed, int rows, int lengths, float gap) {
    // Row and board come from the position, then a hash of the two gives the board its own tone
    // and grain. v has to stay below 1, as the row is not wrapped.
    const float rowF = v * static_cast<float>(rows);
    const int row = static_cast<int>(rowF);
    const float shift = Unit(row, 0, seed);
    const float alongF = u * static_cast<float>(lengths) + shift;
    const int board = static_cast<int>(std::floor(alongF));
    const float across = rowF - static_cast<float>(row), along = alongF - static_cast<float>(board);
    // The shift pushes the last board past the right edge. With lengths = 2 its index is 2, which
    // wraps to 0, so it gets the id of the board it continues on the left.
    const std::uint32_t id = Hash(Wrap(board, lengths), row, seed);
    const float tone = 0.8f + 0.4f * static_cast<float>(id & 255U) / 255.0f;
    // Grain: fine stripes along the board, bent by noise.
    const float bend = Fbm(u, v, 4, 3, seed + id);
    // Nine stripes a row make a whole number over the tile, so the grain meets itself at top and
    // bottom; the bend shifts the stripes by up to six periods.
    const float grain = 0.5f + 0.5f * std::sin((v * static_cast<float>(rows) * 9.0f + bend * 6.0f) * 6.2831853f);
    const float knots = Fbm(u, v, 8, 2, seed ^ 77U);
    float value = tone * (0.85f + 0.2f * grain) * (knots > 0.72f ? 0.75f : 1.0f);
    // The distance to the nearest side, in row heights. Rows over lengths converts the distance
    // along a board to that unit, and the factor 4 makes the end joints a quarter as wide as the
    // long ones: for 8 rows and 2 lengths, along = 0.003125 already counts as 0.05.
    const float edge = std::min({across, 1.0f - across, along * static_cast<float>(rows) / static_cast<float>(lengths) * 4.0f,
                                 (1.0f - along) * static_cast<float>(rows) / static_cast<float>(lengths) * 4.0f});
    const bool inGap = edge < gap;
    if (inGap) value *= 0.35f;
    return {value * 1.05f, value, value * 0.92f, inGap ? 0.0f : 0.7f + 0.1f * grain, 0.55f + 0.2f * grain};
}

Texel WoodFloor(float u, float v, std::uint32_t seed) { return Boards(u, v, seed, 8, 2, 0.05f); }
Texel WoodPlanks(float u, float v, std::uint32_t seed) {
    // One length per row wraps each board index to 0, so a row is a single plank with one joint at
    // its hashed shift.
    Texel t = Boards(u, v, seed, 5, 1, 0.04f);
    const float dirt = Fbm(u, v, 4, 4, seed ^ 3U);
    t.r *= 0.8f + 0.3f * dirt, t.g *= 0.8f + 0.3f * dirt, t.b *= 0.8f + 0.3f * dirt;
    t.rough = 0.85f;
    return t;
}

Texel Tiles(float u, float v, std::uint32_t seed) {
    const int n = 4;
    const float x = u * n, y = v * n;
    // Truncation equals floor here because u and v are not negative.
    const int tx = static_cast<int>(x), ty = static_cast<int>(y);
    const float fx = x - static_cast<float>(tx), fy = y - static_cast<float>(ty);
    const float edge = std::min({fx, 1.0f - fx, fy, 1.0f - fy});
    const float tone = 0.92f + 0.12f * Unit(tx, ty, seed);
    const float grime = Fbm(u, v, 8, 3, seed);
    if (edge < 0.035f) return Grey(0.6f + 0.2f * grime, 0.0f, 0.95f);
    // The rim slopes up over the outer 0.08 of a tile: at edge 0.04 the bevel is 0.5 and the
    // height 0.8, further in it is flat at 1.
    const float bevel = std::min(edge / 0.08f, 1.0f);
    const float crack = Fbm(u, v, 16, 2, seed ^ 9U) > 0.8f ? 0.85f : 1.0f;
    return Grey(tone * crack * (0.95f + 0.1f * grime), 0.6f + 0.4f * bevel, 0.25f + 0.2f * grime);
}

Texel Wallpaper(float u, float v, std::uint32_t seed) {
    // Whole numbers of waves (6 and 12 across, 6 down) let the stripes and leaves repeat without a
    // seam.
    const float stripe = 0.5f + 0.5f * std::cos(u * 6.0f * 6.2831853f);
    const float leaf = std::sin(u * 12.0f * 6.2831853f + std::sin(v * 6.0f * 6.2831853f) * 2.0f);
    const float stain = Fbm(u, v, 4, 4, seed);
    const float damp = stain > 0.62f ? 0.8f : 1.0f;
    const float value = (0.9f + 0.12f * stripe + 0.06f * leaf) * damp * (0.92f + 0.12f * stain);
    return {value, value * 0.97f, value * 0.9f, 0.5f + 0.05f * leaf, 0.85f};
}

Texel Plaster(float u, float v, std::uint32_t seed) {
    const float big = Fbm(u, v, 4, 5, seed), fine = ValueNoise(u, v, 64, seed ^ 5U);
    const float value = 0.9f + 0.15f * big + 0.05f * fine;
    return Grey(value, 0.4f * big + 0.2f * fine, 0.9f);
}

Texel Brick(float u, float v, std::uint32_t seed) {
    const int rows = 12, across = 4;  // a 0.9 m tile: 225 mm by 75 mm courses
    const float rowF = v * rows;
    const int row = static_cast<int>(rowF);
    // Odd rows move by half a brick. The row count is even, so this bond also holds where the
    // bottom row meets the top one.
    const float alongF = u * across + (row % 2 ? 0.5f : 0.0f);
    const int brick = static_cast<int>(std::floor(alongF));
    const float fy = rowF - static_cast<float>(row), fx = alongF - static_cast<float>(brick);
    // A brick is three times as long as it is high, so fx is tripled to give joints of equal
    // width: 0.1 of 75 mm and 0.0333 of 225 mm are both 7.5 mm.
    const float edge = std::min(std::min(fy, 1.0f - fy), std::min(fx, 1.0f - fx) * 3.0f);
    const float grit = ValueNoise(u, v, 64, seed);
    if (edge < 0.1f) return Grey(1.25f + 0.1f * grit, 0.05f * grit, 0.95f);
    const std::uint32_t id = Hash(Wrap(brick, across), row, seed);
    const float tone = 0.75f + 0.35f * static_cast<float>(id & 255U) / 255.0f;
    const float soot = Fbm(u, v, 4, 3, seed ^ 11U);
    const float value = tone * (0.9f + 0.2f * grit) * (0.8f + 0.3f * soot);
    return {value, value * 0.9f, value * 0.85f, 0.75f + 0.2f * grit, 0.85f};
}

Texel Concrete(float u, float v, std::uint32_t seed) {
    const float big = Fbm(u, v, 4, 5, seed), grit = ValueNoise(u, v, 64, seed ^ 1U);
    // Only the peaks of the noise, above 0.9, become pits; they darken the colour and scale down
    // the grit's share of the height.
    const float pit = ValueNoise(u, v, 32, seed ^ 2U) > 0.9f ? 0.7f : 1.0f;
    return Grey((0.85f + 0.25f * big + 0.08f * grit) * pit, 0.5f * big + 0.3f * grit * pit, 0.92f);
}

Texel Grass(float u, float v, std::uint32_t seed) {
    const float patch = Fbm(u, v, 4, 4, seed);
    // Four times as many cells down as across stretches the noise along u into blades.
    const float blades = ValueNoise(u, v, 32, 128, seed ^ 4U);
    const float dry = patch > 0.6f ? 1.0f : 0.0f;
    const float value = 0.7f + 0.5f * blades;
    return {value * Mix(0.9f, 1.4f, dry), value * Mix(1.1f, 1.1f, dry), value * Mix(0.8f, 0.7f, dry),
            blades, 0.95f};
}

Texel Gravel(float u, float v, std::uint32_t seed) {
    std::uint32_t id = 0;
    const auto [near, second] = Cells(u, v, 16, seed, &id);
    // The gap is zero midway between two points and grows towards a stone's middle, so small
    // values outline the stones and larger ones shape their domes, full from 0.4 on.
    const float gap = second - near;
    const float tone = 0.6f + 0.7f * static_cast<float>(id & 255U) / 255.0f;
    if (gap < 0.08f) return Grey(0.4f, 0.0f, 1.0f);
    const float dome = std::min(gap * 2.5f, 1.0f);
    return {tone, tone * 0.97f, tone * 0.92f, dome, 0.8f};
}

Texel Soil(float u, float v, std::uint32_t seed) {
    const float clumps = Fbm(u, v, 8, 4, seed), grit = ValueNoise(u, v, 64, seed ^ 6U);
    const float value = 0.75f + 0.45f * clumps + 0.1f * grit;
    return {value, value * 0.95f, value * 0.85f, clumps, 0.97f};
}

Texel Metal(float u, float v, std::uint32_t seed) {
    const float brushed = ValueNoise(u, v, 4, 128, seed);
    const float smudge = Fbm(u, v, 4, 3, seed ^ 8U);
    return Grey(0.95f + 0.08f * brushed, 0.5f + 0.05f * brushed, 0.25f + 0.3f * smudge);
}

Texel RustyMetal(float u, float v, std::uint32_t seed) {
    Texel t = Metal(u, v, seed);
    const float rust = Fbm(u, v, 4, 5, seed ^ 12U);
    if (rust > 0.5f) {
        // Rust fades in over its border: noise of 0.55 gives k = 0.3, and from about 0.67 the
        // metal is fully covered.
        const float k = std::min((rust - 0.5f) * 6.0f, 1.0f);
        const float flake = ValueNoise(u, v, 64, seed ^ 13U);
        t = {Mix(t.r, 1.3f, k), Mix(t.g, 0.7f, k), Mix(t.b, 0.45f, k), 0.5f + 0.3f * k * flake,
             Mix(t.rough, 0.95f, k)};
    }
    return t;
}

Texel Glass(float u, float v, std::uint32_t seed) {
    // The height stays at 0.5 throughout, so the normals point straight out and the cavity is
    // fully open; smears show in tone and roughness.
    const float smear = Fbm(u, v, 4, 4, seed);
    return Grey(0.97f + 0.06f * smear, 0.5f, 0.05f + 0.25f * smear);
}

Texel Fabric(float u, float v, std::uint32_t seed) {
    // 64 waves over 128 texels put the texel centres on crests and troughs in turn, so the thread
    // height alternates between about 0, 0.5 and 1.
    const float warp = std::sin(u * 64.0f * 6.2831853f), weft = std::sin(v * 64.0f * 6.2831853f);
    const float thread = 0.5f + 0.25f * (warp + weft);
    const float wear = Fbm(u, v, 4, 3, seed);
    return Grey((0.85f + 0.2f * thread) * (0.9f + 0.2f * wear), thread, 1.0f);
}

Texel PaintedDoor(float u, float v, std::uint32_t seed) {
    const float streak = ValueNoise(u, v, 4, 64, seed);
    const float chip = Fbm(u, v, 8, 3, seed ^ 14U);
    if (chip > 0.74f) return {0.75f, 0.65f, 0.5f, 0.3f, 0.8f};  // bare wood where the paint is off
    return Grey(0.95f + 0.08f * streak, 0.6f + 0.05f * streak, 0.45f);
}

Texel PaintedMetal(float u, float v, std::uint32_t seed) {
    const float chip = Fbm(u, v, 8, 3, seed);
    // A chip lies lower than the paint (0.35 against about 0.6), so its rim shows in the normals
    // too.
    if (chip > 0.76f) return {0.8f, 0.65f, 0.55f, 0.35f, 0.6f};
    const float orange = ValueNoise(u, v, 64, seed ^ 15U);
    return Grey(0.97f + 0.05f * orange, 0.6f + 0.03f * orange, 0.4f);
}

Texel Plastic(float u, float v, std::uint32_t seed) {
    const float fine = ValueNoise(u, v, 64, seed);
    return Grey(0.98f + 0.04f * fine, 0.5f + 0.05f * fine, 0.35f);
}

Texel Paper(float u, float v, std::uint32_t seed) {
    const float fibres = ValueNoise(u, v, 128, 16, seed), blot = Fbm(u, v, 4, 3, seed ^ 16U);
    const float value = 0.95f + 0.06f * fibres + 0.06f * blot;
    return {value, value * 0.98f, value * 0.92f, 0.5f + 0.1f * fibres, 0.9f};
}

Texel Rubber(float u, float v, std::uint32_t seed) {
    // 128 cells match the 128 texels a side, giving grain at the scale of single texels.
    const float fine = ValueNoise(u, v, 128, seed);
    return Grey(0.95f + 0.1f * fine, 0.5f + 0.2f * fine, 0.9f);
}

Texel Skin(float u, float v, std::uint32_t seed) {
    const float mottle = Fbm(u, v, 8, 4, seed), pores = ValueNoise(u, v, 128, seed ^ 17U);
    const float value = 0.92f + 0.12f * mottle;
    return {value * 1.03f, value, value * 0.97f, 0.5f + 0.1f * pores, 0.6f};
}

Texel RoofShingles(float u, float v, std::uint32_t seed) {
    const int rows = 6, across = 5;
    const float rowF = v * rows;
    const int row = static_cast<int>(rowF);
    const float alongF = u * across + (row % 2 ? 0.5f : 0.0f);
    const int tile = static_cast<int>(std::floor(alongF));
    const float fy = rowF - static_cast<float>(row), fx = alongF - static_cast<float>(tile);
    const float tone = 0.8f + 0.35f * Unit(Wrap(tile, across), row, seed);
    const float moss = Fbm(u, v, 4, 3, seed ^ 18U);
    const bool gap = fx < 0.04f || fx > 0.96f;
    const float value = tone * (gap ? 0.4f : 1.0f) * (0.8f + 0.3f * moss);
    // The height climbs from 0 to 1 along a row and drops at the next, which reads as overlapping
    // courses.
    return {value, value * (moss > 0.6f ? 1.1f : 1.0f), value, gap ? 0.0f : fy, 0.9f};
}

Texel Asphalt(float u, float v, std::uint32_t seed) {
    const float grit = ValueNoise(u, v, 128, seed), patch = Fbm(u, v, 4, 4, seed ^ 19U);
    std::uint32_t id = 0;
    const auto [near, second] = Cells(u, v, 6, seed ^ 20U, &id);
    // Cracks follow cell borders, and the test on two bits of the id keeps them to roughly a
    // quarter of the cells.
    const bool crack = second - near < 0.02f && (id & 3U) == 0U;
    const float value = (0.8f + 0.3f * grit + 0.15f * patch) * (crack ? 0.5f : 1.0f);
    return Grey(value, crack ? 0.0f : 0.5f + 0.3f * grit, 0.85f);
}

// In the order of kMaterials.
constexpr std::array<Recipe, 22> kRecipes{{
    {2.0f, 3.0f, WoodFloor},     {2.0f, 3.0f, WoodPlanks},   {1.2f, 4.0f, Tiles},       {1.0f, 1.0f, Wallpaper},
    {2.0f, 2.0f, Plaster},       {0.9f, 4.0f, Brick},        {2.0f, 2.5f, Concrete},    {1.5f, 2.0f, Grass},
    {1.0f, 4.0f, Gravel},        {1.5f, 2.0f, Soil},         {1.0f, 1.0f, Metal},       {1.0f, 2.0f, RustyMetal},
    {1.0f, 0.5f, Glass},         {0.5f, 2.0f, Fabric},       {1.0f, 1.5f, PaintedDoor}, {1.0f, 1.5f, PaintedMetal},
    {0.5f, 0.5f, Plastic},       {0.5f, 1.0f, Paper},        {0.5f, 1.0f, Rubber},      {0.3f, 1.0f, Skin},
    {1.5f, 3.0f, RoofShingles},  {2.0f, 2.0f, Asphalt},
}};

std::uint8_t Byte(float x) {
    // The clamp comes first because converting an out-of-range float to an integer is undefined.
    // Rounding takes 0.5, which is 127.5, to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f));
}

MaterialTextures Generate(std::size_t index) {
    const Recipe& recipe = kRecipes[index];
    // The table's seeds are consecutive and the recipes xor in small constants, so raw seeds would
    // collide: 102 ^ 3 is 101. Hashing spreads them apart first.
    const std::uint32_t seed = Hash(kMaterials[index].seed);
    constexpr int n = MaterialTextures::kSize;
    std::vector<Texel> texels(static_cast<std::size_t>(n * n));
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Sampling at texel centres keeps u and v strictly between 0 and 1, which the recipes'
            // row and tile indices rely on.
            const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
            const Texel t = recipe.texel(u, v, seed);
            // Texels are stored because the second pass needs the mean of the whole tile and the
            // heights of neighbours.
            texels[static_cast<std::size_t>(y * n + x)] = t;
            sum[0] += t.r, sum[1] += t.g, sum[2] += t.b;
        }
    // The pattern averages to the shape's own colour: the scene's colour stays what it says.
    const float mean[3] = {static_cast<float>(sum[0] / (n * n)), static_cast<float>(sum[1] / (n * n)),
                           static_cast<float>(sum[2] / (n * n))};
    MaterialTextures out;
    out.metres = recipe.metres;
    out.albedo.resize(static_cast<std::size_t>(n * n * 4));
    out.normal.resize(static_cast<std::size_t>(n * n * 4));
    const auto heightAt = [&](int x, int y) { return texels[static_cast<std::size_t>(Wrap(y, n) * n + Wrap(x, n))].height; };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * n + x);
            const Texel& t = texels[i];
            // A texel at the mean becomes 128, and one at twice the mean or above becomes 255. The
            // mean must not be zero; the recipes return positive colours.
            out.albedo[i * 4 + 0] = Byte(0.5f * t.r / mean[0]);
            out.albedo[i * 4 + 1] = Byte(0.5f * t.g / mean[1]);
            out.albedo[i * 4 + 2] = Byte(0.5f * t.b / mean[2]);
            out.albedo[i * 4 + 3] = Byte(t.rough);
            // Slopes of the height field, wrapping round so the normals are as seamless as it is.
            const float dx = (heightAt(x + 1, y) - heightAt(x - 1, y)) * recipe.bumpiness;
            const float dy = (heightAt(x, y + 1) - heightAt(x, y - 1)) * recipe.bumpiness;
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            // A flat spot gives (128, 128, 255). With dx = 1 and dy = 0 the length is 1.414, so x
            // is 0.146, or 37, and z is 0.854, or 218.
            out.normal[i * 4 + 0] = Byte(0.5f - 0.5f * dx / len);
            out.normal[i * 4 + 1] = Byte(0.5f - 0.5f * dy / len);
            out.normal[i * 4 + 2] = Byte(0.5f + 0.5f / len);
            // Only the lower half of the height range darkens: height 0 gives 140, and 0.5 or more
            // gives 255.
            out.normal[i * 4 + 3] = Byte(0.55f + 0.45f * std::min(t.height * 2.0f, 1.0f));
        }
    return out;
}

}  // namespace

std::span<const MaterialInfo> Materials() { return kMaterials; }

const MaterialInfo* FindMaterial(std::string_view name) {
    // An exact, case-sensitive match. The pointer leads into kMaterials itself, which
    // MaterialIndex and TexturesOf need to work out an index.
    for (const MaterialInfo& m : kMaterials)
        if (m.name == name) return &m;
    return nullptr;
}

int MaterialIndex(std::string_view name) {
    const MaterialInfo* m = FindMaterial(name);
    return m ? static_cast<int>(m - kMaterials.data()) : -1;
}

const MaterialTextures& TexturesOf(const MaterialInfo& material) {
    static std::array<MaterialTextures, kMaterials.size()> cache;
    static std::array<std::once_flag, kMaterials.size()> made;
    // The index comes from the address, so the argument must be an element of Materials(), not a
    // copy of one.
    const auto index = static_cast<std::size_t>(&material - kMaterials.data());
    // One flag per material lets threads build different materials side by side, while those
    // wanting the same one wait for it. If Generate throws, the flag stays unset and the next call
    // tries again.
    std::call_once(made[index], [&] { cache[index] = Generate(index); });
    return cache[index];
}

}  // namespace dh
