#pragma once
// Small value types of the node tree: 2D/3D vectors and an axis-aligned rectangle.
// (The renderer has its own RectF/Vec2f with the same field names, so conversion is trivial.)
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    // Component-wise product.
    constexpr Vec2 Scaled(Vec2 o) const { return {x * o.x, y * o.y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr bool operator==(const Vec3&) const = default;
};

// Axis-aligned rectangle: (x, y) is the top-left corner in canvas units (y down).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h;
    }
    constexpr bool operator==(const Rect&) const = default;
};

// The canvas every scene root fills: 720 x 1280 units, origin top-left, y down.
namespace canvas {
constexpr float kWidth = 720.0f;
constexpr float kHeight = 1280.0f;
}  // namespace canvas

}  // namespace engine
