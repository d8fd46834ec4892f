// Vessels that only coast, stepped together: positions and velocities over arrays, each stage
// of the Runge-Kutta step one loop over the vessels, gravity from a table of the bodies at
// each of the step's times. Each vessel's arithmetic is that of fly(), operation for
// operation, so that its state ends with the same bits.
#pragma once

#include <cstddef>
#include <vector>

#include "host/physics/flight.h"
#include "host/physics/loads.h"

namespace vk::host {

// Up to kLanes vessels whose steps are plain coasts (plain_coast) about one body, relative to
// it, each with the number its caller knows it by. The lanes are few enough to stay in the
// first-level cache; they are stepped in whole blocks, which the compiler vectorises without a
// scalar remainder, the lanes of the last block left empty computed and ignored.
class CoastLanes {
 public:
  static constexpr std::size_t kLanes = 64;
  // The lanes are stepped a block at a time, as many blocks as the vessels held fill; fewer
  // vessels than a block fly faster one by one (the bodies' tables cost more than they save).
  static constexpr std::size_t kBlock = 8;

  // A new step of vessels about body ref, empty.
  void begin(int ref) {
    ref_ = ref;
    n_ = 0;
    tables_ = false;
  }
  int ref() const { return ref_; }
  std::size_t size() const { return n_; }
  bool full() const { return n_ == kLanes; }
  // A vessel's flight, kept with its lane: its coast's result and, where the lane cannot take
  // it, its own flight are made from it.
  void add(const FlightInput &in, std::size_t id) {
    const VECTOR3 rpos = in.state.rpos, rvel = in.state.rvel;
    r_.x[n_] = rpos.x, r_.y[n_] = rpos.y, r_.z[n_] = rpos.z;
    u_.x[n_] = rvel.x, u_.y[n_] = rvel.y, u_.z[n_] = rvel.z;
    in_[n_] = in;
    id_[n_++] = id;
  }
  // Steps the vessels held through the step of bodies (the step begin was called for: the
  // bodies' tables are taken once a step); then the lanes hold their states at its end.
  void step(FrameBodies &bodies);
  // Empties the lanes for more vessels of the same step.
  void clear() { n_ = 0; }

  std::size_t id(std::size_t lane) const { return id_[lane]; }
  const FlightInput &input(std::size_t lane) const { return in_[lane]; }
  VECTOR3 rpos(std::size_t lane) const { return {r_.x[lane], r_.y[lane], r_.z[lane]}; }
  VECTOR3 rvel(std::size_t lane) const { return {u_.x[lane], u_.y[lane], u_.z[lane]}; }
  // False for a vessel whose path came to a body's surface or inside it, where fly() takes
  // the field in forms of its own, or whose state is not a number: fly() steps it instead.
  bool stepped(std::size_t lane) const { return clear_.h[lane] > 0; }

  // The lanes' coordinates, one array per axis.
  struct Lanes {
    alignas(64) double x[kLanes], y[kLanes], z[kLanes];
  };
  // The least height of each lane above the bodies' surfaces along the step, m.
  struct Height {
    alignas(64) double h[kLanes];
  };
  // The bodies at one time of the step, and the pull on the reference body's centre then.
  struct Table {
    std::vector<Attractor> bodies;
    VECTOR3 centre{0, 0, 0};
  };

 private:
  int ref_ = -1;
  std::size_t n_ = 0;
  Lanes r_{}, u_{};
  Height clear_{};
  std::size_t id_[kLanes] = {};
  FlightInput in_[kLanes];
  bool tables_ = false;
  template <std::size_t N>
  void stages(double h);
  Table at_[3];  // the step's start, middle and end
};

}  // namespace vk::host
