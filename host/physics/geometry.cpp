#include "host/physics/geometry.h"

namespace vk::host {

// The remainder is a double, so a - n 2 pi in one rounding is exact for the right n; the
// quotient rounded can be one too large only where the remainder is near 2 pi, and adding
// 2 pi back is then exact as well. The quotient is truncated by the conversion to an integer,
// which needs no call.
double fmod_two_pi(double a) {
#ifdef _WIN32
  return std::fmod(a, kTwoPi);  // the exactness rests on glibc's fma being the fused operation
#else
  if (!(std::fabs(a) < 0x1p50)) return std::fmod(a, kTwoPi);  // and every non-finite angle
  const double n = static_cast<double>(static_cast<long long>(a / kTwoPi));
  double r = std::fma(-n, kTwoPi, a);
  if (a > 0 && r < 0) r += kTwoPi;
  if (a < 0 && r > 0) r -= kTwoPi;
  return r == 0 ? std::copysign(0.0, a) : r;
#endif
}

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

Quat normalised(Quat q) {
  double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (!(n > 0)) return {1, 0, 0, 0};
  const double s = 1 / n;  // scaled by the reciprocal, as the integrator always has
  return {q.w * s, q.x * s, q.y * s, q.z * s};
}

Quat quaternion(const Mat3 &r) {
  const auto &m = r.m;
  double trace = m[0][0] + m[1][1] + m[2][2];
  Quat q;
  if (trace > 0) {
    double s = 2 * std::sqrt(trace + 1);
    q = {s / 4, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    double s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
    q = {(m[2][1] - m[1][2]) / s, s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
  } else if (m[1][1] > m[2][2]) {
    double s = 2 * std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
    q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s};
  } else {
    double s = 2 * std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
    q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4};
  }
  return normalised(q);
}

}  // namespace vk::host
