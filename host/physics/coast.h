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

// The vessels of one frame whose steps are plain coasts (plain_coast), relative to their
// reference bodies. Kept from frame to frame, it allocates only to grow.
class CoastBatch {
 public:
  // Room for n vessels, and scratch for parts threads stepping ranges of them at once.
  void resize(std::size_t n, int parts);
  std::size_t size() const { return rx_.size(); }

  void set(std::size_t i, VECTOR3 rpos, VECTOR3 rvel) {
    rx_[i] = rpos.x, ry_[i] = rpos.y, rz_[i] = rpos.z;
    ux_[i] = rvel.x, uy_[i] = rvel.y, uz_[i] = rvel.z;
    stepped_[i] = 1;
  }
  VECTOR3 rpos(std::size_t i) const { return {rx_[i], ry_[i], rz_[i]}; }
  VECTOR3 rvel(std::size_t i) const { return {ux_[i], uy_[i], uz_[i]}; }
  // False for a vessel whose path came to a body's surface or inside it, where fly() takes
  // the field in forms of its own: fly() steps it instead.
  bool stepped(std::size_t i) const { return stepped_[i] != 0; }

  // Steps the vessels [begin, end), all about body ref, through the step of bodies, on
  // thread `part` (below the parts of resize): parts step ranges apart at once, each with a
  // FrameBodies of its own.
  void step(int part, FrameBodies &bodies, int ref, std::size_t begin, std::size_t end);

 private:
  // The bodies at one time of the step, and the pull on the reference body's centre then.
  struct Table {
    std::vector<Attractor> bodies;
    VECTOR3 centre{0, 0, 0};
  };
  struct Scratch {
    Table at[3];  // the step's start, middle and end
  };
  std::vector<double> rx_, ry_, rz_, ux_, uy_, uz_;
  std::vector<char> stepped_;
  std::vector<Scratch> parts_;
};

}  // namespace vk::host
