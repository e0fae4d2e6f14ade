#pragma once
// Navigation: the walkable surface of a scene (a navigation mesh), queries on it, and agents that
// walk it. docs/navigation.md says how a scene's colliders become the mesh.
//
// Game code reaches the scene's mesh through `engine().navigation()` and moves characters with a
// `NavMeshAgent` on their object:
//
//   Vec3 hit;
//   if (engine().navigation().SamplePosition(p, r, &hit)) navAgent->SetDestination(hit);
//   if (glm::dot(navAgent->velocity(), navAgent->velocity()) > 0.0f) ...  // moving
//
// Units are metres, seconds of scaled game time and degrees. Everything here is deterministic:
// the same scene, inputs and seed give the same mesh, paths and agent positions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/services.h"

namespace dh {

class Engine;
struct NavSource;  // a collider the scene's mesh was built from (engine-internal)
struct NavBounds;  // a box in world space (engine-internal)

// The agent the mesh is built for, and the grid it is built on.
struct NavBuildSettings {
    float agentRadius = 0.3f;  // metres kept clear of walls; a doorway needs 2 x radius + a cell
    float agentHeight = 1.8f;  // metres of headroom a walkable place needs
    float agentClimb = 0.4f;   // metres of step the agent walks up
    float agentSlope = 45.0f;  // degrees: steeper walkable surfaces are not walked
    float cellSize = 0.15f;    // metres, horizontal grid; smaller is finer and slower to build
    float cellHeight = 0.1f;   // metres, vertical grid
    // Problems with the values, one line each (empty = usable).
    std::vector<std::string> Problems() const;
    bool operator==(const NavBuildSettings&) const = default;
};

// A scene's choice of NavBuildSettings: the first active one in scene order is used; a scene
// without one gets the defaults above.
class NavMeshSettings : public Component {
public:
    float agentRadius = NavBuildSettings{}.agentRadius;
    float agentHeight = NavBuildSettings{}.agentHeight;
    float agentClimb = NavBuildSettings{}.agentClimb;
    float agentSlope = NavBuildSettings{}.agentSlope;
    float cellSize = NavBuildSettings{}.cellSize;
    float cellHeight = NavBuildSettings{}.cellHeight;

    NavBuildSettings settings() const;
    void OnValidate(std::vector<std::string>& problems) const override;
};

// Triangles to build a mesh from, in world space. A triangle marked walkable may be stood on (if
// its slope allows); any other triangle is an obstacle: it fills the space it encloses and its
// top is never walked, unless it rises less than agentClimb above the walkable surface it stands
// on.
struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<int32_t> indices;   // three per triangle, counter-clockwise seen from outside
    std::vector<uint8_t> walkable;  // one per triangle

    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, bool isWalkable);
    // A box of full extents `size` centred on `center`, turned by `rotation`.
    void AddBox(const Vec3& center, const Quat& rotation, const Vec3& size, bool isWalkable);
    int triangleCount() const { return static_cast<int>(walkable.size()); }
    // A content hash of the triangles and the settings (the build cache's key).
    uint64_t Hash(const NavBuildSettings& settings) const;
};

enum class NavPathStatus {
    Complete,  // reaches the point nearest the destination on the mesh
    Partial,   // the destination is cut off: ends at the reachable place nearest to it
    Invalid    // no mesh under the start or the destination
};

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    // The straightened path: the start on the mesh, each turn, and the end.
    std::vector<Vec3> corners;
    float Length() const;
};

struct NavBuildStats {
    double milliseconds = 0.0;  // wall time of the build (perf lines only)
    int polygons = 0;
    int triangles = 0;  // input triangles
    int tiles = 0;      // tiles built: all of the mesh's in a full build, those a change touched else
    bool full = false;  // the whole mesh was built (a scene placed, the grid moved)
    int reused = 0;     // of the tiles, those copied from an earlier build of the same input
};

// One built navigation mesh and the queries on it. Queries are const and cheap; none allocates
// once its buffers have grown (a reused NavPath keeps its capacity).
class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;

    // Builds from `geometry`; on failure (nothing walkable, bad settings) the mesh is empty and
    // `error` says why. Replaces what was built before.
    bool Build(const NavGeometry& geometry, const NavBuildSettings& settings, std::string* error = nullptr);
    bool valid() const;
    int polygonCount() const;
    const NavBuildSettings& settings() const;

    // The nearest point of the walkable surface within `maxDistance` of `point` (a sphere), over
    // every part of the mesh. False (and `out` untouched) when there is none.
    bool SamplePosition(const Vec3& point, float maxDistance, Vec3* out) const;
    // The path from `from` to `to`, both first moved onto the mesh (within an agent's height plus
    // its climb below or above, and two metres across). False when the status is Invalid.
    bool CalculatePath(const Vec3& from, const Vec3& to, NavPath* path) const;
    // A random point of the surface, chosen by area, drawn from `random`.
    bool RandomPoint(Random& random, Vec3* out) const;
    // A random point of the surface reachable from `center`, within `radius` of it (across).
    bool RandomPointInCircle(const Vec3& center, float radius, Random& random, Vec3* out) const;

    struct Impl;
    Impl& impl() const { return *impl_; }  // for the engine's agents

private:
    std::unique_ptr<Impl> impl_;
};

// The engine's navigation: the mesh of the running scene, in square tiles. It is built from the
// scene's colliders after a scene is placed, at the first use (an agent's start, a query), and the
// tiles a static collider reaches are built again when it changes: at once when one is switched on
// or off (a barrier), and once they have stood still for a frame when they moved (a door leaf).
// Each build or update writes a `perf:` line with its time, tiles and polygon count.
class Navigation {
public:
    explicit Navigation(Engine& engine);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Called by the engine when a scene was placed: the next use rebuilds from its colliders.
    void OnSceneChanged();
    // Code that adds or moves static colliders outside a scene load asks for a rebuild here.
    void MarkDirty();
    // Uses `geometry` instead of the scene's colliders until the next scene change (tests, tools).
    bool BuildFrom(const NavGeometry& geometry, const NavBuildSettings& settings);

    // The current mesh, brought up to date first.
    const NavMesh& mesh();
    // Changes whenever a different mesh comes into use (agents re-place themselves then).
    uint64_t generation();
    const NavBuildStats& lastBuild() const { return lastBuild_; }

    bool SamplePosition(const Vec3& point, float maxDistance, Vec3* out) {
        return mesh().SamplePosition(point, maxDistance, out);
    }
    bool CalculatePath(const Vec3& from, const Vec3& to, NavPath* path) {
        return mesh().CalculatePath(from, to, path);
    }
    // Random points drawn from the engine's generator.
    bool RandomPoint(Vec3* out);
    bool RandomPointInCircle(const Vec3& center, float radius, Vec3* out);

private:
    void Sync();
    void Check();
    void Remember(bool all);
    void Rebuild(const char* why);
    void Reread();
    NavBuildSettings SceneSettings() const;
    NavGeometry Geometry(std::vector<NavSource>& sources, const NavBuildSettings& settings);
    bool Install(const NavGeometry& geometry, const NavBuildSettings& settings,
                 const std::vector<NavBounds>* changed, const char* why);

    Engine& engine_;
    NavMesh mesh_;
    NavBuildStats lastBuild_;
    uint64_t generation_ = 0;
    bool dirty_ = true;
    bool manual_ = false;
    uint64_t syncedFrame_ = UINT64_MAX;
    uint64_t currentHash_ = 0;      // content hash of the mesh in use
    uint64_t collectedSerial_ = 0;  // the engine's newest serial when the colliders were read
    std::vector<NavSource> built_;  // the colliders the mesh was built from
    std::vector<NavSource> seen_;   // the same as they stood at the last check
    std::vector<NavSource> now_;    // the same as they stand now (kept for its capacity)
    static constexpr uint64_t kNever = UINT64_MAX;
    std::vector<uint32_t> live_;    // entries of built_ that may take part (navigation_scene.h)
    uint64_t liveChanges_ = kNever;  // the engine's worldChanges() when live_ was made
    std::vector<std::string> refused_;  // colliders left out of the mesh, named in the log
};

// Moves its object over the scene's navigation mesh towards a destination, every frame in scaled
// time (nothing moves while the time scale is 0). The object's position is the agent's feet (plus
// `baseOffset`); setting the object's position from code moves the agent there (as Warp does).
class NavMeshAgent : public Component {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    float speed = 3.5f;             // metres per second, the most the agent walks
    float acceleration = 8.0f;      // metres per second squared, speeding up and slowing down
    float angularSpeed = 120.0f;    // degrees per second the object turns towards its way
    float stoppingDistance = 0.0f;  // metres short of the destination where the agent stands
    bool autoBraking = true;        // slows down to stand at the end instead of overshooting it
    bool updateRotation = true;     // turns the object towards where it walks
    float baseOffset = 0.0f;        // metres from the surface up to the object's position
    bool isStopped = false;         // stops (slowing down at `acceleration`); false walks on

    // Plans a path to the point of the mesh nearest `target` (the plan is made in the agent's
    // next step, this frame or the next: pathPending until then). False when the agent is not on
    // a mesh or nothing walkable is near `target`; the current path is then kept.
    bool SetDestination(const Vec3& target);
    // Drops the path; the agent slows down and stands.
    void ResetPath();
    // Moves the agent to the mesh point nearest `position` at once, without walking, and goes on
    // towards its destination from there. False (nothing moved) when no mesh is near.
    bool Warp(const Vec3& position);

    const Vec3& destination() const { return destination_; }
    // Metres per second; exactly zero while the agent stands.
    const Vec3& velocity() const { return velocity_; }
    // Replaces the current velocity (zero makes the agent stand at once).
    void SetVelocity(const Vec3& v);
    // Metres along the path still to walk; 0 without a path.
    float remainingDistance() const { return remaining_; }
    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return pathPending_; }
    NavPathStatus pathStatus() const { return status_; }
    bool isOnNavMesh() const;
    // The corner the agent walks towards now.
    const Vec3& steeringTarget() const { return steeringTarget_; }

    void Start() override;
    void Update() override;
    void OnValidate(std::vector<std::string>& problems) const override;

private:
    DH_TABLE_FRIEND(NavMeshAgent);
    struct State;
    // The operations of the table (events, controls, the script driver) drop the results.
    void GoTo(Vec3 target) { SetDestination(target); }
    void WarpTo(Vec3 position) { Warp(position); }
    bool Place(const Vec3& position);
    void Plan();
    void Step(float seconds);
    void Arrive();
    void Face(const Vec3& direction, float seconds);
    void WriteTransform();

    std::unique_ptr<State> state_;
    Vec3 destination_{0.0f};
    Vec3 velocity_{0.0f};
    Vec3 steeringTarget_{0.0f};
    float remaining_ = 0.0f;
    bool hasPath_ = false;
    bool pathPending_ = false;
    bool wantsPath_ = false;
    NavPathStatus status_ = NavPathStatus::Invalid;
};

}  // namespace dh
