// A flickering light wavers within its range, in scaled time, the same in every run, and gives its
// steady intensity back when it stops.

#include "platform/flicker.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "platform/render.h"

namespace dh {
namespace {

std::vector<float> Flickered(double scale) {
    test::World w;
    GameObject& o = w.Object("FireLight");
    auto& light = o.AddComponent<Light>();
    light.intensity = 2.0f;
    auto& f = o.AddComponent<Flicker>();
    f.amount = 0.5f;
    w->time().timeScale = scale;
    std::vector<float> seen;
    for (int i = 0; i < 120; ++i) {
        w.Frames(1, 0.02 / scale);
        seen.push_back(light.intensity);
    }
    o.SetActive(false);
    EXPECT_EQ(light.intensity, 2.0f) << "the steady value back";
    return seen;
}

TEST(Flicker, WaversWithinItsRangeInScaledTimeAndTheSameEveryRun) {
    const std::vector<float> a = Flickered(1.0);
    float lo = 10.0f, hi = 0.0f;
    for (float v : a) {
        EXPECT_GE(v, 1.0f - 1e-5f);
        EXPECT_LE(v, 2.0f + 1e-5f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GT(hi - lo, 0.2f) << "it flickers";
    EXPECT_EQ(Flickered(1.0), a);
    const std::vector<float> half = Flickered(0.5);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(half[i], a[i], 1e-4f);
}

}  // namespace
}  // namespace dh
