// Authored cut-scene moves: through the keys in scaled time, smooth between them, jumping at cuts,
// starting over when switched on again, and facing a followed actor.

#include "platform/motion_path.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/animator.h"
#include "platform/engine.h"

namespace dh {
namespace {

PathKey Key(float t, Vec3 p, Vec3 r = Vec3(0.0f), bool cut = false) {
    PathKey k;
    k.time = t;
    k.position = p;
    k.rotation = r;
    k.cut = cut;
    return k;
}

struct Shot {
    test::World w;
    GameObject* scene = nullptr;
    GameObject* camera = nullptr;
    MotionPath* path = nullptr;
    Shot() {
        scene = &w.Object("CutScene");
        scene->transform().SetPosition({10.0f, 0.0f, 0.0f});
        scene->SetActive(false);
        camera = &w.Object("CutCamera", scene);
        path = &camera->AddComponent<MotionPath>();
        // A dolly from (0, 2, 0) to (4, 2, 0) panning 90 degrees, then a cut to a high shot.
        path->keys = {Key(0.0f, {0, 2, 0}), Key(2.0f, {2, 2.5f, 0}, {0, 45, 0}), Key(4.0f, {4, 2, 0}, {0, 90, 0}),
                      Key(6.0f, {0, 8, -5}, {60, 0, 0}, true)};
    }
};

TEST(MotionPath, PassesThroughItsKeysSmoothlyAndJumpsAtACut) {
    Shot s;
    const MotionPath& p = *s.path;
    for (const PathKey& k : p.keys) {
        const auto at = p.Sample(k.time);
        EXPECT_LT(glm::length(at.position - k.position), 1e-5f) << k.time;
        EXPECT_LT(AngleDegrees(at.rotation, QuatFromEulerDegrees(k.rotation)), 0.01f) << k.time;
    }
    // Between keys the curve moves on steadily, without stopping at a key (no kink at 2 s).
    float last = p.Sample(0.0f).position.x;
    for (float t = 0.1f; t <= 4.0f; t += 0.1f) {
        const float x = p.Sample(t).position.x;
        EXPECT_GT(x, last) << t;
        last = x;
    }
    const Vec3 before = p.Sample(1.95f).position, at = p.Sample(2.0f).position, after = p.Sample(2.05f).position;
    EXPECT_LT(glm::length((after - at) - (at - before)), 0.01f);
    // The pan turns half way between its keys.
    EXPECT_NEAR(EulerDegreesFromQuat(p.Sample(3.0f).rotation).y, 67.5f, 1.0f);
    // The cut: the last dolly pose is held until 6 s, then the high shot at once.
    EXPECT_LT(glm::length(p.Sample(5.99f).position - Vec3(4, 2, 0)), 1e-5f);
    EXPECT_LT(glm::length(p.Sample(6.0f).position - Vec3(0, 8, -5)), 1e-5f);
    // Before the first key and after the last: held there.
    EXPECT_LT(glm::length(p.Sample(-1.0f).position - Vec3(0, 2, 0)), 1e-5f);
    EXPECT_LT(glm::length(p.Sample(60.0f).position - Vec3(0, 8, -5)), 1e-5f);
}

TEST(MotionPath, MovesItsObjectInScaledTimeFromEachSwitchOn) {
    for (double scale : {1.0, 0.5}) {
        Shot s;
        s.w->time().timeScale = scale;
        s.scene->SetActive(true);
        EXPECT_LT(glm::length(s.camera->transform().position() - Vec3(10, 2, 0)), 1e-5f) << "in its parent's space";
        s.w.Frames(40, 0.05 / scale);  // 2 s of scaled time
        EXPECT_NEAR(s.path->time(), 2.0f, 1e-3f);
        EXPECT_LT(glm::length(s.camera->transform().position() - Vec3(12, 2.5f, 0)), 1e-3f) << scale;
        // Switched off and on again, the scene plays from its start.
        s.scene->SetActive(false);
        s.scene->SetActive(true);
        EXPECT_LT(glm::length(s.camera->transform().position() - Vec3(10, 2, 0)), 1e-5f);
        // Frozen time holds the shot.
        s.w->time().timeScale = 0.0;
        s.w.Frames(10, 0.05);
        EXPECT_EQ(s.path->time(), 0.0f);
    }
}

TEST(MotionPath, AnActorEntersAndLeavesAtItsKeys) {
    Shot s;
    GameObject& body = s.w.Object("Body", s.camera);
    s.path->keys[0].visible = false;  // enters at 2 s, leaves at the cut at 6 s
    s.path->keys[3].visible = false;
    s.scene->SetActive(true);
    EXPECT_FALSE(body.activeSelf());
    s.w.Frames(41, 0.05);
    EXPECT_TRUE(body.activeSelf());
    s.w.Frames(70, 0.05);  // 5.55 s: still on
    EXPECT_TRUE(body.activeSelf());
    s.w.Frames(10, 0.05);  // 6.05 s: gone at the cut
    EXPECT_FALSE(body.activeSelf());
    s.scene->SetActive(false);
    s.scene->SetActive(true);
    EXPECT_FALSE(body.activeSelf());
}

TEST(MotionPath, AnActorWalksBetweenTheKeysThatSaySoAndStandsFromAgain) {
    Shot s;
    Animator& animator = s.camera->AddComponent<Animator>();
    animator.parameters = {AnimParam{"walking", AnimParamKind::Bool, false}};
    AnimClip walk, stand;
    walk.name = "Walk";
    walk.loop = true;
    walk.param = "walking";
    stand.name = "Idle";
    stand.loop = true;
    animator.clips = {walk, stand};
    s.path->keys[1].pose = "walking";  // sets off at 2 s, stops at the cut at 6 s
    s.path->keys[2].pose = "walking";
    s.scene->SetActive(true);
    s.w.Frames(20, 0.05);
    EXPECT_FALSE(animator.GetBool("walking"));
    EXPECT_EQ(animator.currentClip(), "Idle");
    s.w.Frames(21, 0.05);  // 2.05 s
    EXPECT_TRUE(animator.GetBool("walking"));
    EXPECT_EQ(animator.currentClip(), "Walk");
    s.w.Frames(80, 0.05);  // 6.05 s
    EXPECT_FALSE(animator.GetBool("walking"));
    EXPECT_EQ(animator.currentClip(), "Idle");
    // Switched off while walking and on again: standing at the start, as the first key says.
    s.scene->SetActive(false);
    s.scene->SetActive(true);
    s.w.Frames(41, 0.05);
    s.scene->SetActive(false);
    s.scene->SetActive(true);
    EXPECT_FALSE(animator.GetBool("walking"));
}

TEST(MotionPath, AnActorWhoStandsBetweenTwoKeysStaysOnHisSpotWhileHeTurns) {
    // He stands at (1, 0, 1) for 5 s, turning round, and then walks off to (3, 0, 1) and on.
    Shot s;
    s.path->keys = {Key(0.0f, {1, 0, 1}), Key(5.0f, {1, 0, 1}, {0, 120, 0}), Key(6.0f, {3, 0, 1}, {0, 90, 0}),
                    Key(7.0f, {3, 0, 3}, {0, 0, 0})};
    for (const float t : {0.5f, 2.5f, 4.9f}) {
        EXPECT_LT(glm::length(s.path->Sample(t).position - Vec3(1, 0, 1)), 1e-6f) << t;
        EXPECT_GT(AngleDegrees(s.path->Sample(t).rotation, QuatFromEulerDegrees({0, 0, 0})), 1.0f) << t;
    }
    EXPECT_GT(s.path->Sample(5.5f).position.x, 1.5f);
}

TEST(MotionPath, FollowsAnActorItIsToldToFace) {
    Shot s;
    GameObject& actor = s.w.Object("Actor");
    actor.transform().SetPosition({12.0f, 0.0f, 10.0f});
    s.path->lookAt = Ref<GameObject>(&actor);
    s.path->lookAtHeight = 2.0f;
    s.scene->SetActive(true);
    s.w.Frames(10, 0.05);
    const Vec3 want = glm::normalize(actor.transform().position() + Vec3(0, 2, 0) - s.camera->transform().position());
    EXPECT_GT(glm::dot(s.camera->transform().forward(), want), 0.9999f);
}

TEST(MotionPath, KeysOutOfOrderAreRefused) {
    Shot s;
    s.path->keys = {Key(1.0f, {}), Key(0.5f, {}), Key(-1.0f, {})};
    std::vector<std::string> problems;
    s.path->OnValidate(problems);
    EXPECT_EQ(problems.size(), 3u);
}

}  // namespace
}  // namespace dh
