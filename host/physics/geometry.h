// Small vector and rotation algebra of the host.
#pragma once

#include <cmath>

#include "frame/angles.h"
#include "frame/api/types.h"

namespace vk::host {

// std::fmod(a, 2 pi) to the bit, without the loop over the quotient's bits of fmod.
double fmod_two_pi(double a);

inline VECTOR3 operator+(VECTOR3 a, VECTOR3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline VECTOR3 operator-(VECTOR3 a, VECTOR3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline VECTOR3 operator-(VECTOR3 a) {
  return {-a.x, -a.y, -a.z};
}
inline VECTOR3 operator*(VECTOR3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline VECTOR3 operator*(double s, VECTOR3 a) {
  return a * s;
}
inline VECTOR3 operator/(VECTOR3 a, double s) {
  return {a.x / s, a.y / s, a.z / s};
}
inline double dot(VECTOR3 a, VECTOR3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline VECTOR3 cross(VECTOR3 a, VECTOR3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(VECTOR3 a) {
  return std::sqrt(dot(a, a));
}
inline bool finite(VECTOR3 a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
inline bool zero(VECTOR3 a) {
  return a.x == 0 && a.y == 0 && a.z == 0;
}
inline VECTOR3 unit(VECTOR3 a) {
  double l = length(a);
  return l > 0 ? a / l : VECTOR3{0, 0, 0};
}

// Row-major 3x3 matrix.
struct Mat3 {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  static Mat3 identity() { return {}; }
  static Mat3 columns(VECTOR3 c0, VECTOR3 c1, VECTOR3 c2);
  // Rotation by angle (radians, right-handed) about a unit axis.
  static Mat3 rotation(VECTOR3 axis, double angle);
  static Mat3 diagonal(VECTOR3 d);
  VECTOR3 column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
  Mat3 transposed() const;
};
VECTOR3 operator*(const Mat3 &a, VECTOR3 v);
Mat3 operator*(const Mat3 &a, const Mat3 &b);

// Orientation from the rotations of VESSELSTATUS::arot: R = Rx(x) * Ry(y) * Rz(z).
Mat3 rotation_from_euler(VECTOR3 arot);
VECTOR3 euler_from_rotation(const Mat3 &r);

// A rotation as a unit quaternion w + xi + yj + zk.
struct Quat {
  double w, x, y, z;
  bool operator==(const Quat &) const = default;
};
Quat normalised(Quat q);  // the identity for a zero quaternion
// The unit quaternion of a rotation matrix, the same rotation.
Quat quaternion(const Mat3 &r);

// An affine map p -> linear * p + offset.
struct Affine {
  Mat3 linear;
  VECTOR3 offset{0, 0, 0};
  VECTOR3 apply(VECTOR3 p) const { return linear * p + offset; }
  Affine then(const Affine &outer) const;  // outer after this
};

}  // namespace vk::host
