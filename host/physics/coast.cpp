// The Runge-Kutta step of fly()'s coast over arrays of lanes. Every lane does fly()'s
// operations in fly()'s order, with the gravity of each body from the functions fly() sums
// (point_mass_pull, zonal_pull_at): vector and scalar instructions round alike, and no
// operation is contracted or reordered.
#include "host/physics/coast.h"

#include <algorithm>

namespace vk::host {

namespace {

using Lanes = CoastLanes::Lanes;
using Height = CoastLanes::Height;

// Adds body b's pull at the positions p to g, and lowers `clear` to the lanes' height above
// its surface where that is less. A lane at or below a surface (clear <= 0) is one whose pull
// fly() takes in another form (nought at the centre, the zonal term's inside), and one whose
// height is not a number has no pull to take: their sums here count for nothing.
template <std::size_t N, bool Zonal>
void add_pull(const Attractor &b, const Lanes &__restrict p, Lanes &__restrict g,
              Height &__restrict clear) {
  for (std::size_t i = 0; i < N; ++i) {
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
template <std::size_t N>
void gravity(const CoastLanes::Table &t, const Lanes &__restrict p, Lanes &__restrict g,
             Height &__restrict clear) {
  for (std::size_t i = 0; i < N; ++i) g.x[i] = g.y[i] = g.z[i] = 0;
  for (const Attractor &b : t.bodies) {
    if (b.zonal)
      add_pull<N, true>(b, p, g, clear);
    else
      add_pull<N, false>(b, p, g, clear);
  }
  for (std::size_t i = 0; i < N; ++i) {
    g.x[i] = g.x[i] - t.centre.x;
    g.y[i] = g.y[i] - t.centre.y;
    g.z[i] = g.z[i] - t.centre.z;
  }
}

// x + rate h over the lanes.
template <std::size_t N>
void advanced(const Lanes &__restrict x, const Lanes &__restrict rate, double h,
              Lanes &__restrict out) {
  for (std::size_t i = 0; i < N; ++i) {
    out.x[i] = x.x[i] + rate.x[i] * h;
    out.y[i] = x.y[i] + rate.y[i] * h;
    out.z[i] = x.z[i] + rate.z[i] * h;
  }
}

// sum + k w over the lanes.
template <std::size_t N>
void weigh_in(Lanes &__restrict sum, const Lanes &__restrict k, double w) {
  for (std::size_t i = 0; i < N; ++i) {
    sum.x[i] = sum.x[i] + k.x[i] * w;
    sum.y[i] = sum.y[i] + k.y[i] * w;
    sum.z[i] = sum.z[i] + k.z[i] * w;
  }
}

template <std::size_t N>
void sum_in(Lanes &__restrict sum, const Lanes &__restrict k) {
  for (std::size_t i = 0; i < N; ++i) {
    sum.x[i] = sum.x[i] + k.x[i];
    sum.y[i] = sum.y[i] + k.y[i];
    sum.z[i] = sum.z[i] + k.z[i];
  }
}

}  // namespace

void CoastLanes::step(FrameBodies &bodies) {
  const double h = bodies.dt();
  if (!tables_) {
    const Bodies &list = bodies.bodies();
    const auto at_ref = static_cast<std::size_t>(ref_);
    // The table of the bodies at tau.
    auto fill = [&](Table &t, double tau) {
      const std::vector<BodyMotion> &bm = bodies.at(tau);
      t.bodies.resize(list.size());
      for (std::size_t k = 0; k < list.size(); ++k)
        t.bodies[k] =
            attractor(*list[k], k == at_ref ? VECTOR3{0, 0, 0} : bm[k].pos - bm[at_ref].pos);
      t.centre = bodies.centre_pull(ref_, tau);
    };
    // One substep, at the times fly() takes.
    fill(at_[0], 0);
    fill(at_[1], h / 2);
    fill(at_[2], h);
    tables_ = true;
  }
  // The lanes in whole blocks, those of the last block left empty taking the first one's
  // state, which stays finite through the step.
  const std::size_t blocks = (n_ + kBlock - 1) / kBlock;
  for (std::size_t i = n_; i < blocks * kBlock; ++i) {
    r_.x[i] = r_.x[0], r_.y[i] = r_.y[0], r_.z[i] = r_.z[0];
    u_.x[i] = u_.x[0], u_.y[i] = u_.y[0], u_.z[i] = u_.z[0];
  }
  switch (blocks) {
    case 0:
      return;
    case 1:
      return stages<1 * kBlock>(h);
    case 2:
      return stages<2 * kBlock>(h);
    case 3:
      return stages<3 * kBlock>(h);
    case 4:
      return stages<4 * kBlock>(h);
    case 5:
      return stages<5 * kBlock>(h);
    case 6:
      return stages<6 * kBlock>(h);
    case 7:
      return stages<7 * kBlock>(h);
    default:
      return stages<8 * kBlock>(h);
  }
}

// The step's stages over the first N lanes, a loop of known length each, which the compiler
// vectorises whole.
template <std::size_t N>
void CoastLanes::stages(double h) {
  // p, v: a stage's state; g: its gravity; sr, su: the weighed sums of the rates.
  Lanes p, v, g, sr, su;
  std::fill_n(clear_.h, N, INFINITY);
  const Lanes &r = r_, &u = u_;
  const double half = h / 2;
  gravity<N>(at_[0], r, g, clear_);  // k1 = (u, g)
  sr = u;
  su = g;
  advanced<N>(r, u, half, p);
  advanced<N>(u, g, half, v);
  gravity<N>(at_[1], p, g, clear_);  // k2 = (v, g)
  weigh_in<N>(sr, v, 2);
  weigh_in<N>(su, g, 2);
  advanced<N>(r, v, half, p);
  advanced<N>(u, g, half, v);
  gravity<N>(at_[1], p, g, clear_);  // k3
  weigh_in<N>(sr, v, 2);
  weigh_in<N>(su, g, 2);
  advanced<N>(r, v, h, p);
  advanced<N>(u, g, h, v);
  gravity<N>(at_[2], p, g, clear_);  // k4
  sum_in<N>(sr, v);
  sum_in<N>(su, g);
  const double sixth = h / 6;
  advanced<N>(r, sr, sixth, p);
  advanced<N>(u, su, sixth, v);
  r_ = p;
  u_ = v;
}

}  // namespace vk::host
