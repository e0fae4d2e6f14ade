// Authored moves for cut-scene cameras and actors: keys in scaled time, smooth between, cuts.

#include "platform/motion_path.h"

#include <algorithm>
#include <cmath>

#include "platform/animator.h"
#include "platform/engine.h"

namespace dh {

DH_PLAIN(PathKey) {
    c.Field("time", &PathKey::time);
    c.Field("position", &PathKey::position);
    c.Field("rotation", &PathKey::rotation);
    c.Field("cut", &PathKey::cut);
    c.Field("visible", &PathKey::visible);
    c.Field("pose", &PathKey::pose);
}

DH_COMPONENT(MotionPath) {
    c.Field("keys", &MotionPath::keys);
    c.Field("lookAt", &MotionPath::lookAt);
    c.Field("lookAtHeight", &MotionPath::lookAtHeight);
}

namespace {

// Catmull-Rom through p1 and p2 (p0 and p3 their neighbours), at u in [0, 1].
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
    const float u2 = u * u, u3 = u2 * u;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

float Ease(float u) { return u * u * (3.0f - 2.0f * u); }

}  // namespace

MotionPath::Placement MotionPath::Sample(float t) const {
    if (keys.empty()) return {transform().localPosition(), transform().localRotation()};
    const auto rot = [](const PathKey& k) { return QuatFromEulerDegrees(k.rotation); };
    if (t <= keys.front().time) return {keys.front().position, rot(keys.front())};
    if (t >= keys.back().time) return {keys.back().position, rot(keys.back())};
    std::size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
    const PathKey& a = keys[i];
    const PathKey& b = keys[i + 1];
    // A cut holds the shot before it until the cut's time.
    if (b.cut || b.time <= a.time) return {a.position, rot(a)};
    const float u = (t - a.time) / (b.time - a.time);
    // Two keys at one place: he stands there (turning, perhaps); the curve through the keys around
    // would otherwise carry him off his spot and back.
    if (a.position == b.position) return {a.position, glm::slerp(rot(a), rot(b), Ease(u))};
    // The curve's neighbours stop at cuts, so a shot never bends towards another shot.
    const Vec3 before = (i > 0 && !a.cut) ? keys[i - 1].position : a.position - (b.position - a.position);
    const Vec3 after =
        (i + 2 < keys.size() && !keys[i + 2].cut) ? keys[i + 2].position : b.position + (b.position - a.position);
    return {CatmullRom(before, a.position, b.position, after, u), glm::slerp(rot(a), rot(b), Ease(u))};
}

void MotionPath::ShowChildren(bool on) {
    if (shown_ == (on ? 1 : 0)) return;
    shown_ = on ? 1 : 0;
    for (int i = 0; i < gameObject().childCount(); ++i) gameObject().child(i).SetActive(on);
}

void MotionPath::TakePose(const std::string& pose) {
    if (pose == posed_) return;
    if (Animator* animator = gameObject().GetComponent<Animator>()) {
        if (!posed_.empty()) animator->SetBool(posed_, false);
        if (!pose.empty()) animator->SetBool(pose, true);
    }
    posed_ = pose;
}

void MotionPath::Apply() {
    // The key in force: the last one whose time has come (the first before it).
    std::size_t k = 0;
    while (k + 1 < keys.size() && keys[k + 1].time <= time_) ++k;
    ShowChildren(keys[k].visible);
    TakePose(keys[k].pose);
    const Placement p = Sample(time_);
    transform().SetLocalPosition(p.position);
    if (GameObject* target = lookAt.TryGet()) {
        const Vec3 world = transform().position();
        const Vec3 aim = target->transform().position() + Vec3(0.0f, lookAtHeight, 0.0f) - world;
        if (glm::length(aim) > 1e-4f) transform().SetRotation(LookRotation(glm::normalize(aim)));
    } else {
        transform().SetLocalRotation(p.rotation);
    }
}

void MotionPath::OnEnable() {
    time_ = 0.0f;
    shown_ = -1;
    TakePose("");  // from the start again: the pose of the first key, not the one it was left in
    if (!keys.empty()) Apply();
}

void MotionPath::Update() {
    if (keys.empty()) return;
    time_ += static_cast<float>(engine().time().deltaTime);
    Apply();
}

void MotionPath::OnValidate(std::vector<std::string>& problems) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].time < 0.0f) problems.push_back("keys: key " + std::to_string(i) + " has a negative time");
        if (i > 0 && keys[i].time < keys[i - 1].time)
            problems.push_back("keys: key " + std::to_string(i) + " comes before the key ahead of it");
    }
}

}  // namespace dh
