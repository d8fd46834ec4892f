#include "host/physics/geometry.h"

namespace vk::host {

Mat3 Mat3::columns(VECTOR3 c0, VECTOR3 c1, VECTOR3 c2) {
  Mat3 r;
  const VECTOR3 c[3] = {c0, c1, c2};
  for (int j = 0; j < 3; ++j) {
    r.m[0][j] = c[j].x;
    r.m[1][j] = c[j].y;
    r.m[2][j] = c[j].z;
  }
  return r;
}

Mat3 Mat3::rotation(VECTOR3 axis, double angle) {
  VECTOR3 a = unit(axis);
  double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  Mat3 r;
  r.m[0][0] = t * a.x * a.x + c;
  r.m[0][1] = t * a.x * a.y - s * a.z;
  r.m[0][2] = t * a.x * a.z + s * a.y;
  r.m[1][0] = t * a.x * a.y + s * a.z;
  r.m[1][1] = t * a.y * a.y + c;
  r.m[1][2] = t * a.y * a.z - s * a.x;
  r.m[2][0] = t * a.x * a.z - s * a.y;
  r.m[2][1] = t * a.y * a.z + s * a.x;
  r.m[2][2] = t * a.z * a.z + c;
  return r;
}

Mat3 Mat3::diagonal(VECTOR3 d) {
  Mat3 r;
  r.m[0][0] = d.x;
  r.m[1][1] = d.y;
  r.m[2][2] = d.z;
  return r;
}

Mat3 Mat3::transposed() const {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
  return r;
}

VECTOR3 operator*(const Mat3 &a, VECTOR3 v) {
  return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
          a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
          a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

Mat3 operator*(const Mat3 &a, const Mat3 &b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

Mat3 rotation_from_euler(VECTOR3 arot) {
  return Mat3::rotation({1, 0, 0}, arot.x) * Mat3::rotation({0, 1, 0}, arot.y) *
         Mat3::rotation({0, 0, 1}, arot.z);
}

VECTOR3 euler_from_rotation(const Mat3 &r) {
  // R = Rx(a) Ry(b) Rz(c): r02 = sin b, r12 = -sin a cos b, r22 = cos a cos b,
  // r01 = -cos b sin c, r00 = cos b cos c.
  double b = std::asin(std::fmax(-1.0, std::fmin(1.0, r.m[0][2])));
  double a, c;
  if (std::fabs(r.m[0][2]) < 1 - 1e-12) {
    a = std::atan2(-r.m[1][2], r.m[2][2]);
    c = std::atan2(-r.m[0][1], r.m[0][0]);
  } else {  // gimbal lock: put the whole remaining turn into a
    a = std::atan2(r.m[2][1], r.m[1][1]);
    c = 0;
  }
  return {a, b, c};
}

Affine Affine::then(const Affine &outer) const {
  return {outer.linear * linear, outer.linear * offset + outer.offset};
}

}  // namespace vk::host
