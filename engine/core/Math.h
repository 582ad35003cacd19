// Vector and rotation types shared by the whole engine, and the few helpers every module needs.
#pragma once

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Colours are plain RGBA in 0..1.
using Color = glm::vec4;

inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

// Two vectors count as equal when the square of their distance is below this.
inline constexpr float kVectorEqualSq = 9.99999944e-11f;

inline bool nearlyEqual(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d) < kVectorEqualSq;
}

inline bool isZero(const Vec3& v) {
  return glm::dot(v, v) < kVectorEqualSq;
}

// The world is Y-up and +Z is forward; a yaw of `degrees` looks along (sin, 0, cos).
inline Vec3 yawDirection(float degrees) {
  return {std::sin(degrees * kDegToRad), 0.0f, std::cos(degrees * kDegToRad)};
}

// Rotation from Euler angles in degrees, applied Z first, then X, then Y (roll, pitch, yaw).
Quat quatFromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), inverse of quatFromEuler.
Vec3 eulerFromQuat(const Quat& q);
// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = {0.0f, 1.0f, 0.0f});
// Turns `from` towards `to` along the shortest arc by at most `maxDegrees`.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Angle between two rotations in degrees.
float angleBetween(const Quat& a, const Quat& b);
// Unsigned angle between two vectors in degrees, 0 when either is zero.
float angleBetween(const Vec3& a, const Vec3& b);
// Normalised linear blend from `a` to `b` along the shorter way; `t` is clamped to 0..1.
Quat nlerp(const Quat& a, const Quat& b, float t);

// Critically damped spring from `current` towards `target` over one step of `deltaTime` seconds.
// The caller keeps `velocity` between steps; `smoothTime` (at least 0.0001 s) is about the time the
// spring takes to arrive. There is no speed limit, and the result never passes the goal: a step
// that would is stopped on it, with the velocity set to zero. A step of no time changes nothing.
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime);

}  // namespace engine
