// NavMeshAgent: a path corridor on the scene's mesh, steered corner to corner.
//
// Why a corridor of our own rather than DetourCrowd: the game has one villain (and at most a few
// agents), so crowd avoidance buys nothing, while the crowd's fixed agent table, its own smoothed
// velocity and its queued, iteration-capped path requests would make "exactly zero when standing",
// a stopping distance, per-frame speed changes and an immediate warp approximations. The corridor
// (dtPathCorridor) takes every move along the surface, so a step that would leave the mesh slides
// along its edge instead of entering a wall, and the corners it yields are the string-pulled path
// from where the agent stands now, so the next corner is always in open sight and a corner of the
// room cannot trap it. Everything is plain arithmetic on the frame's scaled time, so the same
// inputs give the same positions.

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/navigation_detour.h"
#include "platform/engine.h"

namespace dh {

namespace {
// Long frames are walked in steps of at most this many seconds, so a corner is not overshot by a
// whole frame's walk and the corridor's surface moves stay short.
constexpr double kMaxStep = 1.0 / 30.0;
// Within this many metres of its stopping point the agent has arrived.
constexpr float kArrived = 1e-3f;

bool SameBits(const float* a, const float* b) {
    return std::memcmp(a, b, 3 * sizeof(float)) == 0;
}

// A point put onto the mesh, kept with the point and the mesh it came from: the same point on the
// same mesh is put in the same place, so a goal given again is not looked up again.
struct Snapped {
    uint64_t generation = 0;  // 0: nothing kept (the first mesh is generation 1)
    float from[3] = {};
    dtPolyRef ref = 0;
    float at[3] = {};

    dtPolyRef Get(const NavMesh::Impl& m, uint64_t meshGeneration, const Vec3& point, float* out) {
        float p[3];
        m.In(point, p);
        if (generation != meshGeneration || !SameBits(p, from)) {
            generation = meshGeneration;
            dtVcopy(from, p);
            ref = m.Snap(p, at);
        }
        dtVcopy(out, at);
        return ref;
    }
};

// The last path search, with everything it was searched from. A search is a function of its
// start, its end and the mesh alone, so the same four give the same path: a villain standing at
// the end of a partial path while the player it chases waits out of reach asks for the same plan
// every frame, and gets the kept one.
struct Search {
    uint64_t generation = 0;  // 0: nothing kept
    dtPolyRef startRef = 0, endRef = 0;
    float start[3] = {}, end[3] = {};
    std::vector<dtPolyRef> polys;  // empty: no path
    float target[3] = {};          // where the path ends (short of `end` when it is partial)
    bool partial = false;

    Search() { polys.reserve(NavMesh::Impl::kMaxPathPolys); }  // no allocation in a frame
    bool Same(uint64_t meshGeneration, dtPolyRef from, const float* fromPos, dtPolyRef to, const float* toPos) const {
        return generation == meshGeneration && startRef == from && endRef == to && SameBits(start, fromPos) &&
               SameBits(end, toPos);
    }
    void Run(const NavMesh::Impl& m, uint64_t meshGeneration, dtPolyRef from, const float* fromPos, dtPolyRef to,
             const float* toPos) {
        generation = meshGeneration;
        startRef = from;
        endRef = to;
        dtVcopy(start, fromPos);
        dtVcopy(end, toPos);
        dtVcopy(target, toPos);
        polys.clear();
        partial = false;
        int n = 0;
        if (to)
            m.query->findPath(from, to, fromPos, toPos, &m.filter, m.polys.data(), &n, NavMesh::Impl::kMaxPathPolys);
        if (n == 0) return;
        polys.assign(m.polys.begin(), m.polys.begin() + n);
        partial = polys.back() != to;
        if (partial) m.query->closestPointOnPoly(polys.back(), target, target, nullptr);
    }
};
}  // namespace

struct NavMeshAgent::State {
    static constexpr int kMaxCorners = 32;
    dtPathCorridor corridor;
    bool placed = false;
    uint64_t generation = 0;  // of the mesh the corridor lives on
    bool hasWritten = false;
    Vec3 written{0.0f};  // where the agent last put its object
    float corners[kMaxCorners * 3] = {};
    unsigned char flags[kMaxCorners] = {};
    dtPolyRef refs[kMaxCorners] = {};
    int ncorners = 0;
    Snapped goal;   // the last destination given
    Snapped end;    // the destination as the search takes it
    Search search;  // the last path search

    State() { corridor.init(NavMesh::Impl::kMaxPathPolys); }
};

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<State>()) {}
NavMeshAgent::~NavMeshAgent() = default;

bool NavMeshAgent::isOnNavMesh() const {
    return state_->placed;
}

void NavMeshAgent::SetVelocity(const Vec3& v) {
    velocity_ = v;
}

bool NavMeshAgent::Place(const Vec3& feet) {
    State& s = *state_;
    Navigation& nav = engine().navigation();
    const NavMesh& mesh = nav.mesh();
    s.placed = false;
    if (!mesh.valid()) return false;
    float p[3], nearest[3];
    mesh.impl().In(feet, p);
    const dtPolyRef ref = mesh.impl().Snap(p, nearest);
    if (!ref) return false;
    s.corridor.reset(ref, nearest);
    s.placed = true;
    s.generation = nav.generation();
    s.ncorners = 0;
    // A path planned on the old place (or the old mesh) is planned again from here.
    if (hasPath_ || wantsPath_) {
        wantsPath_ = true;
        pathPending_ = true;
    }
    return true;
}

void NavMeshAgent::Start() {
    Place(transform().position() - kUp * baseOffset);
    if (state_->placed) WriteTransform();
}

bool NavMeshAgent::Warp(const Vec3& position) {
    if (!Place(position - kUp * baseOffset)) return false;
    velocity_ = Vec3(0.0f);
    WriteTransform();
    return true;
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
    State& s = *state_;
    Navigation& nav = engine().navigation();
    const NavMesh& mesh = nav.mesh();
    if (!s.placed || s.generation != nav.generation())
        if (!Place(transform().position() - kUp * baseOffset)) return false;
    float nearest[3];
    if (!s.goal.Get(mesh.impl(), nav.generation(), target, nearest)) return false;
    const Vec3 goal = mesh.impl().Out(nearest);
    // The same goal again (a chase of a player standing still): the path stands.
    if (hasPath_ && !wantsPath_ && goal == destination_) return true;
    destination_ = goal;
    wantsPath_ = true;
    pathPending_ = true;
    return true;
}

void NavMeshAgent::ResetPath() {
    State& s = *state_;
    hasPath_ = false;
    wantsPath_ = false;
    pathPending_ = false;
    remaining_ = 0.0f;
    s.ncorners = 0;
    if (s.placed) s.corridor.reset(s.corridor.getFirstPoly(), s.corridor.getPos());
}

void NavMeshAgent::Plan() {
    State& s = *state_;
    wantsPath_ = false;
    pathPending_ = false;
    Navigation& nav = engine().navigation();
    const NavMesh::Impl& m = nav.mesh().impl();
    const uint64_t generation = nav.generation();
    float end[3];
    const dtPolyRef endRef = s.end.Get(m, generation, destination_, end);
    const dtPolyRef startRef = s.corridor.getFirstPoly();
    if (!s.search.Same(generation, startRef, s.corridor.getPos(), endRef, end))
        s.search.Run(m, generation, startRef, s.corridor.getPos(), endRef, end);
    const Search& found = s.search;
    if (found.polys.empty()) {
        hasPath_ = false;
        status_ = NavPathStatus::Invalid;
        remaining_ = 0.0f;
        return;
    }
    s.corridor.setCorridor(found.target, found.polys.data(), static_cast<int>(found.polys.size()));
    hasPath_ = true;
    status_ = found.partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    s.ncorners = 0;
}

void NavMeshAgent::Update() {
    State& s = *state_;
    Navigation& nav = engine().navigation();
    const Vec3 here = transform().position();
    if (!s.placed || s.generation != nav.generation()) {
        // A new mesh (or none yet when the agent started): find our place on it.
        if (!Place(here - kUp * baseOffset)) return;
    } else if (s.hasWritten && here != s.written) {
        // Game code set the object's position: the agent goes on from there.
        if (!Place(here - kUp * baseOffset)) return;
        velocity_ = Vec3(0.0f);
    }
    if (wantsPath_) Plan();
    const double dt = engine().time().deltaTime;
    if (dt > 0.0) {
        const int steps = static_cast<int>(std::ceil(dt / kMaxStep - 1e-9));
        const float step = static_cast<float>(dt / steps);
        for (int i = 0; i < steps; ++i) Step(step);
    }
    WriteTransform();
}

void NavMeshAgent::Step(float seconds) {
    State& s = *state_;
    const NavMesh::Impl& m = engine().navigation().mesh().impl();
    const Vec3 pos = m.Out(s.corridor.getPos());
    Vec3 desired(0.0f);
    float allowed = std::numeric_limits<float>::infinity();  // metres left to the stopping point
    bool endInSight = false;
    if (hasPath_ && !isStopped) {
        s.ncorners =
            s.corridor.findCorners(s.corners, s.flags, s.refs, State::kMaxCorners, m.query.get(), &m.filter);
        if (s.ncorners == 0) {
            Arrive();
            return;
        }
        float length = 0.0f;
        Vec3 prev = pos;
        for (int i = 0; i < s.ncorners; ++i) {
            const Vec3 c = m.Out(&s.corners[i * 3]);
            length += Distance(prev, c);
            prev = c;
        }
        remaining_ = length;
        endInSight = (s.flags[s.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
        if (endInSight) {
            allowed = length - std::max(stoppingDistance, 0.0f);
            if (allowed <= kArrived) {
                Arrive();
                return;
            }
        }
        steeringTarget_ = m.Out(&s.corners[0]);
        Vec3 to = steeringTarget_ - pos;
        to.y = 0.0f;
        const float len = glm::length(to);  // at least 1 cm: the corridor drops nearer corners
        float want = std::max(speed, 0.0f);
        if (autoBraking && endInSight)
            want = std::min(want, std::sqrt(2.0f * std::max(acceleration, 0.0f) * allowed));
        if (len > 0.0f) desired = to / len * want;
    }
    const Vec3 flat{velocity_.x, 0.0f, velocity_.z};
    const Vec3 v = MoveTowards(flat, desired, std::max(acceleration, 0.0f) * seconds);
    if (v.x == 0.0f && v.z == 0.0f) {
        velocity_ = Vec3(0.0f);  // standing: exactly zero
        return;
    }
    Vec3 move = v * seconds;
    const float moveLen = glm::length(move);
    if (endInSight && moveLen > allowed) move *= allowed / moveLen;  // never past the stopping point
    float target[3];
    m.In(pos + move, target);
    s.corridor.movePosition(target, m.query.get(), &m.filter);
    const Vec3 after = m.Out(s.corridor.getPos());
    velocity_ = (after - pos) / seconds;
    Face(v, seconds);
}

void NavMeshAgent::Arrive() {
    hasPath_ = false;
    velocity_ = Vec3(0.0f);
    state_->ncorners = 0;
}

void NavMeshAgent::Face(const Vec3& direction, float seconds) {
    if (!updateRotation) return;
    const Vec3 flat{direction.x, 0.0f, direction.z};
    if (glm::length(flat) < 1e-6f) return;
    const Quat want = LookRotation(flat);
    transform().SetRotation(
        RotateTowards(transform().rotation(), want, std::max(angularSpeed, 0.0f) * seconds));
}

void NavMeshAgent::WriteTransform() {
    State& s = *state_;
    const Vec3 p = engine().navigation().mesh().impl().Out(s.corridor.getPos()) + kUp * baseOffset;
    if (p != transform().position()) transform().SetPosition(p);
    s.written = transform().position();
    s.hasWritten = true;
}

void NavMeshAgent::OnValidate(std::vector<std::string>& problems) const {
    auto notNegative = [&](float v, const char* name) {
        if (v >= 0.0f) return;
        std::string problem = name;
        problem += " must be 0 or more";
        problems.push_back(std::move(problem));
    };
    notNegative(speed, "speed");
    notNegative(acceleration, "acceleration");
    notNegative(angularSpeed, "angularSpeed");
    notNegative(stoppingDistance, "stoppingDistance");
}

// Agents walk after the game's Update has set this frame's destinations and speeds.
DH_COMPONENT(NavMeshAgent) {
    c.Order(1000);
    c.Field("speed", &NavMeshAgent::speed);
    c.Field("acceleration", &NavMeshAgent::acceleration);
    c.Field("angularSpeed", &NavMeshAgent::angularSpeed);
    c.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    c.Field("autoBraking", &NavMeshAgent::autoBraking);
    c.Field("updateRotation", &NavMeshAgent::updateRotation);
    c.Field("baseOffset", &NavMeshAgent::baseOffset);
    c.Field("isStopped", &NavMeshAgent::isStopped);
    c.Op("SetDestination", &NavMeshAgent::GoTo);
    c.Op("Warp", &NavMeshAgent::WarpTo);
    c.Op("ResetPath", &NavMeshAgent::ResetPath);
}

}  // namespace dh
