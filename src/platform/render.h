#pragma once
// What a scene shows: shapes with their materials, lights, cameras and the scene's fog and ambient
// light. The window draws only what these components say, so a scene drawn headless (where they
// are inert data) and in the window is the same scene.
//
// Axes follow the transform: +X right, +Y up, +Z forward. Sizes are full extents in metres.

#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class Engine;

enum class ShapeKind { Box, Sphere, Capsule, Cylinder, Plane, Model };

// A solid primitive centred on its object (plus `offset`, in the object's own axes).
//   Box: size is the extent along x, y, z.
//   Sphere: size is the diameter along each axis (an ellipsoid when they differ).
//   Capsule: size.x is the diameter, size.y the full height with both caps (never below the
//            diameter), size.z the depth diameter (give it the same value as x for a round one).
//   Cylinder: size.x and size.z are the diameters, size.y the height; stands along y.
//   Plane: a flat one-sided rectangle in x and z facing +y (size.y is ignored).
//   Model: the procedural prop named by `model` (a key, a fridge, a cage...), built to fit a box of
//          `size` around its centre.
class Shape : public Component {
public:
    ShapeKind kind = ShapeKind::Box;
    // What the surface is made of ("wood_floor", "brick", "metal"...): the window draws its
    // generated textures over `color`. Empty draws the plain colour. An unknown name is refused.
    std::string material;
    // The prop model of a Model shape; an unknown name is refused.
    std::string model;

    void OnValidate(std::vector<std::string>& problems) const override;
    Vec3 size{1.0f, 1.0f, 1.0f};
    Vec3 offset{0.0f, 0.0f, 0.0f};
    // Surface colour; an alpha below 1 draws the shape see-through (glass, ghosts).
    Vec4 color{0.7f, 0.7f, 0.7f, 1.0f};
    // How much of its colour the shape gives off by itself, 0 (lit only by lights) to 1 (shines
    // fully, like a bulb or a lit window); glowing shapes also cut through the fog.
    float emissive = 0.0f;
};

enum class FigureKind { Villain, Captive, Dancer, Watcher };

// An articulated person drawn on its object in place of plain shapes: a skinned mesh on a skeleton,
// posed each frame from the Animator on the same object or its parents (walk, run, strike, climb,
// idle, dance). Stands on its object's origin and faces +Z; `height` is the full height in metres.
class Figure : public Component {
public:
    FigureKind kind = FigureKind::Villain;
    float height = 1.8f;
    // Clothing or skin colour that tells one figure of a kind from another.
    Vec4 color{0.6f, 0.55f, 0.5f, 1.0f};

    // The drawing's memory of the clip it posed last, so that a change of clip blends over a
    // moment instead of snapping. Only the pose maker touches it; the game never reads it.
    struct PoseMemory {
        std::string clip, fromClip;
        float time = 0.0f, fromTime = 0.0f;
        bool posed = false;
    };
    mutable PoseMemory poseMemory;
};

enum class LightType { Directional, Point, Spot };

// A light on its object: a directional light shines along the object's forward (+Z); a point
// light from its position to `range` metres; a spot light along forward inside a cone of `angle`
// degrees (the full opening) to `range` metres. The player's torch is a spot light on (or under)
// the object of the main camera.
class Light : public Component {
public:
    LightType type = LightType::Point;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  // metres; point and spot
    float angle = 40.0f;  // degrees; spot
};

// A view into the scene. Of the cameras that are active and enabled, the one with the highest
// depth renders (the first in scene order among equals). The player's camera carries the tag
// "MainCamera"; cut scenes switch on cameras of a higher depth and switch them off when they end.
class Camera : public Component {
public:
    float fov = 60.0f;       // vertical field of view, degrees
    float nearClip = 0.05f;  // metres ("near" in scene files)
    float farClip = 150.0f;  // metres ("far" in scene files)
    float depth = 0.0f;
};

// The scene's air and darkness: exponential-squared fog (density per metre) towards fogColor,
// which is also the colour of the sky, and the ambient light that reaches every surface. The
// first active one in scene order holds; a scene with none gets these defaults.
class RenderSettings : public Component {
public:
    Vec4 fogColor{0.02f, 0.022f, 0.03f, 1.0f};
    float fogDensity = 0.05f;
    Vec4 ambient{0.05f, 0.05f, 0.065f, 1.0f};
};

// The values of the RenderSettings in force.
struct Atmosphere {
    Vec4 fogColor;
    float fogDensity;
    Vec4 ambient;
};

// The camera that renders now (see Camera), or null when none is active.
Camera* ActiveCamera(const Engine& engine);
// The first active, enabled RenderSettings, or the defaults of a new one when there is none.
Atmosphere ActiveAtmosphere(const Engine& engine);

// The 1280x720 reference canvas that widgets are laid out on, fitted into a window with its
// aspect ratio kept (bars at the sides or above and below).
struct CanvasFit {
    static constexpr float kWidth = 1280.0f, kHeight = 720.0f;
    float scale = 1.0f;                    // window pixels per reference pixel
    float offsetX = 0.0f, offsetY = 0.0f;  // window pixels of the canvas's top-left corner
    static CanvasFit For(int windowWidth, int windowHeight);
    Vec2 ToWindow(Vec2 canvas) const { return {offsetX + canvas.x * scale, offsetY + canvas.y * scale}; }
    Vec2 ToCanvas(Vec2 window) const { return {(window.x - offsetX) / scale, (window.y - offsetY) / scale}; }
};

}  // namespace dh

DH_ENUM_NAMES(dh::ShapeKind, "Box", "Sphere", "Capsule", "Cylinder", "Plane", "Model");
DH_ENUM_NAMES(dh::FigureKind, "Villain", "Captive", "Dancer", "Watcher");
DH_ENUM_NAMES(dh::LightType, "Directional", "Point", "Spot");
