// The script driver's player commands: `walk to PATH`, `walk to X Y Z`, `look at PATH` and
// `expect near PATH METRES`. They move the player only as a player would, through the movement
// and look axes of the input layer, frame by frame; the controller does the walking.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/commands/commands.h"
#include "app/script_ext.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/player.h"
#include "platform/render.h"

namespace dh {
namespace {

using script::Check;
using script::Command;
using script::Context;
using script::Failure;

constexpr double kWalkLimit = 60.0;         // seconds of game time
constexpr double kFrozenLimit = 1.0;        // seconds of frame time with the game frozen
constexpr float kArrival = 0.5f;            // metres across
constexpr float kArrivalRise = 1.0f;        // metres up or down that still count as there
constexpr float kGoalSearch = 3.0f;         // metres around the target for a walkable place
constexpr float kCornerReached = 0.2f;      // metres across
constexpr double kReplanEvery = 0.5;        // seconds of game time: doors open, barriers go
constexpr float kWalkTurnPerFrame = 12.0f;  // degrees
constexpr int kLookFrames = 8;
constexpr int kLookExtraFrames = 8;
constexpr float kLookAimed = 0.25f;  // degrees

std::string Metres(double m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f m", m);
    return buf;
}

std::string Point(const Vec3& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return buf;
}

float Across(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

float WrapDegrees(float d) {
    d = std::fmod(d + 180.0f, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d - 180.0f;
}

float YawDegrees(const Vec3& direction) {
    return glm::degrees(std::atan2(direction.x, direction.z));
}

// The player: the rig with the first-person controller (an active one first), else the object
// tagged "Player".
GameObject* FindPlayer(Engine& e) {
    if (auto* fpc = e.FindComponent<FirstPersonController>()) return &fpc->gameObject();
    if (auto* fpc = e.FindComponent<FirstPersonController>(true)) return &fpc->gameObject();
    return e.FindWithTag("Player");
}

FirstPersonController& Controller(Context& ctx) {
    auto* fpc = ctx.engine().FindComponent<FirstPersonController>();
    if (!fpc) throw Failure("an active player with a FirstPersonController", "none");
    if (!fpc->enabled()) throw Failure("the player's FirstPersonController switched on", "it is off");
    if (!(fpc->lookSpeed != 0.0f)) throw Failure("a FirstPersonController that turns", "lookSpeed 0");
    return *fpc;
}

// The axes rest again once a command ends, however it ends.
struct AxesHeld {
    Input& in;
    explicit AxesHeld(Input& input) : in(input) {}
    AxesHeld(const AxesHeld&) = delete;
    AxesHeld& operator=(const AxesHeld&) = delete;
    ~AxesHeld() {
        for (const char* a : {kAxisHorizontal, kAxisVertical, kAxisLookX, kAxisLookY}) in.SetAxis(a, 0.0f);
    }
};

// Where to aim at an object: the middle of its own collider, else of its first collider below
// it, else its origin.
Vec3 AimPoint(const GameObject& o) {
    const Collider* c = o.GetComponent<Collider>();
    if (!c) {
        auto below = o.GetComponentsInChildren<Collider>();
        if (!below.empty()) c = below.front();
    }
    if (!c) return o.transform().position();
    return c->transform().TransformPoint(c->center);
}

// ---- walk to ------------------------------------------------------------------------------------

class Walk {
public:
    // `target`: where the script points; `goal`: the walkable point nearest it.
    Walk(Context& ctx, FirstPersonController& fpc, Vec3 target, Vec3 goal)
        : ctx_(ctx), fpc_(fpc), target_(target), goal_(goal), arrive_(goal) {}

    bool Arrived() const {
        const Vec3 at = fpc_.transform().position();
        return Across(at, arrive_) <= kArrival && std::abs(at.y - arrive_.y) <= kArrivalRise;
    }
    const Vec3& arrival() const { return arrive_; }
    // The first plan, before the first frame: the place to arrive at may be a partial path's end.
    void Begin() { Plan(fpc_.transform().position(), 0.0); }

    // Sets this frame's axes: turn towards the way and walk along it.
    void Steer(double gameTime) {
        const Vec3 at = fpc_.transform().position();
        if (gameTime >= replanAt_) Plan(at, gameTime);
        while (corner_ < path_.corners.size() && Across(at, path_.corners[corner_]) < kCornerReached)
            ++corner_;
        const Vec3 aim = corner_ < path_.corners.size() ? path_.corners[corner_] : arrive_;
        Vec3 way{aim.x - at.x, 0.0f, aim.z - at.z};
        const float length = glm::length(way);
        Input& in = ctx_.engine().input();
        if (length < 1e-4f) {
            in.SetAxis(kAxisHorizontal, 0.0f);
            in.SetAxis(kAxisVertical, 0.0f);
            in.SetAxis(kAxisLookX, 0.0f);
            return;
        }
        way /= length;
        const float yaw = YawDegrees(fpc_.transform().forward());
        const float turn =
            std::clamp(WrapDegrees(YawDegrees(way) - yaw), -kWalkTurnPerFrame, kWalkTurnPerFrame);
        in.SetAxis(kAxisLookX, turn / fpc_.lookSpeed);
        // The controller turns first and then walks, so the walk is put in the turned frame.
        const float y = glm::radians(yaw + turn);
        const Vec3 forward{std::sin(y), 0.0f, std::cos(y)};
        const Vec3 right{forward.z, 0.0f, -forward.x};
        // Slower on the last stretch, so as not to step past a goal closer than one frame's walk.
        const float oneFrame = fpc_.walkSpeed * static_cast<float>(ctx_.frameSeconds());
        const float pace = oneFrame > 0.0f ? std::clamp(Across(at, arrive_) / oneFrame, 0.2f, 1.0f) : 1.0f;
        in.SetAxis(kAxisHorizontal, glm::dot(way, right) * pace);
        in.SetAxis(kAxisVertical, glm::dot(way, forward) * pace);
    }

private:
    // A target that is no walkable place itself (a door, an item on a table) is reached from the
    // nearest place the player can get to, when that lies about as near it as the goal does: a
    // closed door's near side rather than its far one. A walkable target cut off is not reached.
    void Plan(const Vec3& at, double gameTime) {
        if (!ctx_.engine().navigation().CalculatePath(at, goal_, &path_)) path_.corners.clear();
        corner_ = 1;
        replanAt_ = gameTime + kReplanEvery;
        arrive_ = goal_;
        if (path_.status == NavPathStatus::Partial && !path_.corners.empty()) {
            const Vec3& end = path_.corners.back();
            if (Distance(end, target_) <= Distance(goal_, target_) + kArrival) arrive_ = end;
        }
    }

    Context& ctx_;
    FirstPersonController& fpc_;
    Vec3 target_, goal_, arrive_;
    NavPath path_;
    std::size_t corner_ = 1;
    double replanAt_ = 0.0;
};

void WalkTo(Context& ctx, const Command& cmd) {
    Engine& e = ctx.engine();
    Vec3 target;
    std::string what;
    if (cmd.args.size() == 3) {
        target =
            Vec3(static_cast<float>(ctx.Number(cmd.args[0])), static_cast<float>(ctx.Number(cmd.args[1])),
                 static_cast<float>(ctx.Number(cmd.args[2])));
        what = Point(target);
    } else {
        const GameObject& o = ctx.Object(cmd.args.at(0));
        target = o.transform().position();
        what = o.Path();
    }
    FirstPersonController& fpc = Controller(ctx);
    Vec3 goal;
    if (!e.navigation().SamplePosition(target, kGoalSearch, &goal))
        throw Failure("a walkable place within " + Metres(kGoalSearch) + " of " + what, "none");
    const std::string expected = "the player within " + Metres(kArrival) + " of " + what;
    const Ref<FirstPersonController> player(&fpc);
    AxesHeld release{e.input()};
    Walk walk(ctx, fpc, target, goal);
    double gameTime = 0.0, frozen = 0.0;
    walk.Begin();
    while (!walk.Arrived()) {
        if (gameTime >= kWalkLimit)
            throw Failure(expected + " within 60 s of game time",
                          Metres(Across(fpc.transform().position(), walk.arrival())) + " away");
        if (frozen >= kFrozenLimit) throw Failure(expected, "the game frozen (time scale 0)");
        walk.Steer(gameTime);
        if (!ctx.Frame()) throw Failure(expected, "the game quit");
        if (!player.IsSet() || !fpc.isActiveAndEnabled())
            throw Failure(expected, "the player's controller gone or off");
        const double dt = e.time().deltaTime;
        gameTime += dt;
        frozen = dt > 0.0 ? 0.0 : frozen + ctx.frameSeconds();
    }
}

// ---- look at ------------------------------------------------------------------------------------

struct Aim {
    float yaw, pitch;  // degrees still to turn (pitch positive down)
    float Off() const { return std::max(std::abs(yaw), std::abs(pitch)); }
};

Aim AimError(const FirstPersonController& fpc, const Camera& eyes, const Vec3& point) {
    const Transform& view = eyes.gameObject().transform();
    const Vec3 d = point - view.position();
    const float len = glm::length(d);
    if (len < 1e-4f) return {0.0f, 0.0f};
    const float wantPitch = -glm::degrees(std::asin(std::clamp(d.y / len, -1.0f, 1.0f)));
    const float pitch = -glm::degrees(std::asin(std::clamp(view.forward().y, -1.0f, 1.0f)));
    return {WrapDegrees(YawDegrees(d) - YawDegrees(fpc.transform().forward())), wantPitch - pitch};
}

void LookAt(Context& ctx, const Command& cmd) {
    Engine& e = ctx.engine();
    GameObject& target = ctx.Object(cmd.args.at(0));
    const Ref<GameObject> alive(&target);
    FirstPersonController& fpc = Controller(ctx);
    const std::string expected = "the camera on " + target.Path();
    AxesHeld release{e.input()};
    Input& in = e.input();
    float off = 180.0f;
    for (int frame = 0; frame <= kLookFrames + kLookExtraFrames; ++frame) {
        const Camera* eyes = MainCamera(e);
        if (!eyes) throw Failure(expected, "no main camera");
        if (!alive.IsSet()) throw Failure(expected, "the object gone");
        const Aim aim = AimError(fpc, *eyes, AimPoint(target));
        off = aim.Off();
        if (off <= kLookAimed || frame == kLookFrames + kLookExtraFrames) break;
        // Spread the turn over the first few frames, as a hand on the stick would.
        const auto share = static_cast<float>(std::max(kLookFrames - frame, 1));
        in.SetAxis(kAxisLookX, aim.yaw / share / fpc.lookSpeed);
        in.SetAxis(kAxisLookY, -aim.pitch / share / fpc.lookSpeed);
        if (!ctx.Frame()) throw Failure(expected, "the game quit");
        if (e.time().deltaTime <= 0.0) throw Failure(expected, "the game frozen (time scale 0)");
    }
    if (off > kLookAimed)
        throw Failure(expected, std::to_string(static_cast<int>(std::lround(off))) + " degrees off");
}

// ---- expect near --------------------------------------------------------------------------------

Check Near(Context& ctx, const Command& cmd) {
    const GameObject& o = ctx.Object(cmd.args.at(0));
    const double metres = ctx.Number(cmd.args.at(1));
    const std::string expected = "the player within " + Metres(metres) + " of " + o.Path();
    const GameObject* player = FindPlayer(ctx.engine());
    if (!player) return {false, expected, "no player"};
    const double d = Distance(player->transform().position(), o.transform().position());
    return {d <= metres, expected, Metres(d) + " away"};
}

}  // namespace

void commands::RegisterPlayerCommands() {
    script::RegisterScriptCommand("walk to", &WalkTo);
    script::RegisterScriptCommand("look at", &LookAt);
    script::RegisterExpectation("near", &Near);
}

}  // namespace dh
