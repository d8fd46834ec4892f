// The Runge-Kutta step of fly()'s coast over arrays. The vessels are taken in chunks of a
// fixed size that fit the first-level cache, each chunk's stages a loop of that many lanes
// (the last chunk padded), so that the compiler vectorises every loop without a scalar
// remainder. Every lane does fly()'s operations in fly()'s order, with the gravity of each
// body from the functions fly() sums (point_mass_pull, zonal_pull_at): vector and scalar
// instructions round alike, and no operation is contracted or reordered.
#include "host/physics/coast.h"

#include <algorithm>

namespace vk::host {

namespace {

constexpr std::size_t kChunk = 64;

// A chunk's coordinates, one array per axis.
struct Lanes {
  alignas(64) double x[kChunk], y[kChunk], z[kChunk];
};
// The least height of each lane above the bodies' surfaces along the step, m.
struct Height {
  alignas(64) double h[kChunk];
};

// Adds body b's pull at the positions p to g, and lowers `clear` to the lanes' height above
// its surface where that is less. A lane at or below a surface (clear <= 0) is one whose pull
// fly() takes in another form (nought at the centre, the zonal term's inside), and one whose
// height is not a number has no pull to take: their sums here count for nothing.
template <bool Zonal>
void add_pull(const Attractor &b, const Lanes &__restrict p, Lanes &__restrict g,
              Height &__restrict clear) {
  for (std::size_t i = 0; i < kChunk; ++i) {
    const VECTOR3 o{p.x[i] - b.offset.x, p.y[i] - b.offset.y, p.z[i] - b.offset.z};
    const double dist = length(o);
    VECTOR3 a = VECTOR3{g.x[i], g.y[i], g.z[i]} + point_mass_pull(b.gm, b.radius, o, dist);
    if constexpr (Zonal) {
      const double ro = 1 / dist;
      a = a + zonal_pull_at(b, o * ro, ro);
    }
    g.x[i] = a.x;
    g.y[i] = a.y;
    g.z[i] = a.z;
    const double c = clear.h[i], height = dist - b.radius;
    clear.h[i] = !(height >= c) ? height : c;  // a height not a number too
  }
}

// The gravity at the positions p, relative to the reference body's centre: FrameBodies::gravity.
template <class Table>
void gravity(const Table &t, const Lanes &__restrict p, Lanes &__restrict g,
             Height &__restrict clear) {
  for (std::size_t i = 0; i < kChunk; ++i) g.x[i] = g.y[i] = g.z[i] = 0;
  for (const Attractor &b : t.bodies) {
    if (b.zonal)
      add_pull<true>(b, p, g, clear);
    else
      add_pull<false>(b, p, g, clear);
  }
  for (std::size_t i = 0; i < kChunk; ++i) {
    g.x[i] = g.x[i] - t.centre.x;
    g.y[i] = g.y[i] - t.centre.y;
    g.z[i] = g.z[i] - t.centre.z;
  }
}

// x + rate h over the lanes.
void advanced(const Lanes &__restrict x, const Lanes &__restrict rate, double h,
              Lanes &__restrict out) {
  for (std::size_t i = 0; i < kChunk; ++i) {
    out.x[i] = x.x[i] + rate.x[i] * h;
    out.y[i] = x.y[i] + rate.y[i] * h;
    out.z[i] = x.z[i] + rate.z[i] * h;
  }
}

// sum + k w over the lanes.
void weigh_in(Lanes &__restrict sum, const Lanes &__restrict k, double w) {
  for (std::size_t i = 0; i < kChunk; ++i) {
    sum.x[i] = sum.x[i] + k.x[i] * w;
    sum.y[i] = sum.y[i] + k.y[i] * w;
    sum.z[i] = sum.z[i] + k.z[i] * w;
  }
}

void add(Lanes &__restrict sum, const Lanes &__restrict k) {
  for (std::size_t i = 0; i < kChunk; ++i) {
    sum.x[i] = sum.x[i] + k.x[i];
    sum.y[i] = sum.y[i] + k.y[i];
    sum.z[i] = sum.z[i] + k.z[i];
  }
}

}  // namespace

void CoastBatch::resize(std::size_t n, int parts) {
  for (std::vector<double> *v : {&rx_, &ry_, &rz_, &ux_, &uy_, &uz_}) v->resize(n);
  stepped_.resize(n);
  parts_.resize(static_cast<std::size_t>(std::max(parts, 1)));
}

void CoastBatch::step(int part, FrameBodies &bodies, int ref, std::size_t begin, std::size_t end) {
  Scratch &scratch = parts_[static_cast<std::size_t>(part)];
  const Bodies &list = bodies.bodies();
  const auto at_ref = static_cast<std::size_t>(ref);
  // The table of the bodies at tau.
  auto fill = [&](Table &t, double tau) {
    const std::vector<BodyMotion> &bm = bodies.at(tau);
    t.bodies.resize(list.size());
    for (std::size_t k = 0; k < list.size(); ++k)
      t.bodies[k] =
          attractor(*list[k], k == at_ref ? VECTOR3{0, 0, 0} : bm[k].pos - bm[at_ref].pos);
    t.centre = bodies.centre_pull(ref, tau);
  };
  // One substep, as fly() takes it.
  const double h = bodies.dt();
  fill(scratch.at[0], 0);
  fill(scratch.at[1], h / 2);
  fill(scratch.at[2], h);
  for (std::size_t b = begin; b < end; b += kChunk) {
    const std::size_t n = std::min(kChunk, end - b);
    // r, u: the chunk's state; p, v: a stage's; g: its gravity; sr, su: the weighed sums
    // of the rates.
    Lanes r{}, u{}, p, v, g, sr, su;
    Height clear;
    std::fill_n(clear.h, kChunk, INFINITY);
    for (std::size_t i = 0; i < n; ++i) {
      r.x[i] = rx_[b + i], r.y[i] = ry_[b + i], r.z[i] = rz_[b + i];
      u.x[i] = ux_[b + i], u.y[i] = uy_[b + i], u.z[i] = uz_[b + i];
    }
    const double half = h / 2;
    gravity(scratch.at[0], r, g, clear);  // k1 = (u, g)
    sr = u;
    su = g;
    advanced(r, u, half, p);
    advanced(u, g, half, v);
    gravity(scratch.at[1], p, g, clear);  // k2 = (v, g)
    weigh_in(sr, v, 2);
    weigh_in(su, g, 2);
    advanced(r, v, half, p);
    advanced(u, g, half, v);
    gravity(scratch.at[1], p, g, clear);  // k3
    weigh_in(sr, v, 2);
    weigh_in(su, g, 2);
    advanced(r, v, h, p);
    advanced(u, g, h, v);
    gravity(scratch.at[2], p, g, clear);  // k4
    add(sr, v);
    add(su, g);
    const double sixth = h / 6;
    advanced(r, sr, sixth, p);
    advanced(u, su, sixth, v);
    for (std::size_t i = 0; i < n; ++i) {
      rx_[b + i] = p.x[i], ry_[b + i] = p.y[i], rz_[b + i] = p.z[i];
      ux_[b + i] = v.x[i], uy_[b + i] = v.y[i], uz_[b + i] = v.z[i];
      if (!(clear.h[i] > 0)) stepped_[b + i] = 0;
    }
  }
}

}  // namespace vk::host
