// One step of flight: a vessel's make-up, state and burn in; its new state and what happened
// out. Nothing here knows of modules, callbacks or the world that holds the vessel.
#pragma once

#include <optional>
#include <vector>

#include "host/physics/body.h"
#include "host/physics/loads.h"
#include "host/physics/propulsion.h"

namespace vk::host {

// The speed of light, m/s: no state of a vessel is faster.
inline constexpr double kSpeedOfLight = 299792458;
// The share of a distance that the bounds standing in for a test of every body give up for
// the tests' rounding, which is some units in the last place of their sums.
inline constexpr double kGapRounding = 1e-9;

// Where a vessel in flight is, relative to its reference body's centre, in global axes.
struct FlightState {
  VECTOR3 rpos{0, 0, 0};
  VECTOR3 rvel{0, 0, 0};
  Mat3 orientation;        // vessel frame to global axes
  VECTOR3 vrot{0, 0, 0};   // angular velocity in the vessel frame, rad/s
  bool turn_held = false;  // it turns at vrot through the step whatever the torques
};

// The bodies at the times within one step, tau seconds after its start t0, and the gravity
// a vessel feels there about its reference body. The lists for the two times asked last, besides
// the step's start, middle and end, stay valid together. One FrameBodies kept from step to step
// (begin at each) allocates nothing once its lists have grown to the number of bodies.
class FrameBodies {
 public:
  FrameBodies() = default;
  FrameBodies(const Ephemeris &ephemeris, double t0, double dt) { begin(ephemeris, t0, dt); }
  // The bodies of a new step; the ephemeris's list of bodies must outlive the step. start, if
  // given, is the bodies at t0 as the ephemeris gives them (kept from the last step's end).
  void begin(const Ephemeris &ephemeris, double t0, double dt,
             const std::vector<BodyMotion> *start = nullptr);
  const std::vector<BodyMotion> &at(double tau);
  // The gravity at r from body ref's centre at tau (global axes), in the frame that falls
  // with that body: the pull of every body less the pull of the others on its centre, so
  // that they act on a vessel about it by their tides. The pull on a centre is summed at the
  // step's start, middle and end, once each however many vessels ask, and between them
  // interpolated. Without a body (ref < 0) r is global and the pull whole.
  VECTOR3 gravity(int ref, VECTOR3 r, double tau);
  // The pull of the others on body ref's centre at tau (ref >= 0), as gravity takes it.
  VECTOR3 centre_pull(int ref, double tau);
  // The angular rate of body ref's fastest orbit about any other body (their relative orbit
  // as two point masses, at the step's start), rad/s: the pace at which the pull on its centre
  // changes. A step long against it takes that pull at each time asked, not interpolated.
  double tide_rate(int ref);
  // A bound on the gravity anywhere, on a vessel or on a body's centre: the sum of the
  // bodies' surface gravities, m/s^2.
  double strongest_pull() const { return strongest_pull_; }
  // What lies between body ref's centre and the other bodies at the step's start, m: the
  // least distance of their surfaces from it (`surface`), and the same less each one's
  // approach through the step at its speed relative to body ref (`clear`). Bounds that stand
  // in for a test of every body; each is shortened for the rounding of the tests it stands
  // in for, and not a number where a body's place is not.
  struct Gaps {
    double surface, clear;
  };
  const Gaps &gaps(int ref) const;
  const std::vector<BodyMotion> &start() const { return start_.bodies; }
  const std::vector<BodyMotion> &end() const { return end_.bodies; }
  const Bodies &bodies() const { return *bodies_; }
  double t0() const { return t0_; }
  double dt() const { return dt_; }

 private:
  // The bodies at one time, and (at the step's three times) the pulls on their centres as
  // they are asked.
  struct Moment {
    double tau = -1;
    std::vector<BodyMotion> bodies;
    std::vector<VECTOR3> pull;
    std::vector<char> pulled;
  };
  Ephemeris ephemeris() const { return {*bodies_, start_mjd_, motion_}; }
  void place(Moment &m, double tau, const std::vector<BodyMotion> *known = nullptr);
  Moment &moment(double tau);
  VECTOR3 pull_on(Moment &m, std::size_t k);
  const Bodies *bodies_ = nullptr;
  double start_mjd_ = 0;
  bool motion_ = false;
  double t0_ = 0, dt_ = 0;
  Moment start_, middle_, end_;
  Moment other_[2];
  int newer_ = 0;
  std::vector<double> tide_rate_;   // per body, -1 until asked
  mutable std::vector<Gaps> gaps_;  // per body, once asked
  mutable std::vector<char> gapped_;
  double strongest_pull_ = 0;
  EphemerisScratch scratch_;
};

struct FlightInput {
  Airframe airframe;
  FlightState state;
  int ref = -1;  // index of the reference body in FrameBodies::bodies(), -1 for none
  Burn burn;     // the thrusters' push and the mass over the step
};

// Where a vessel in flight met a body's surface.
struct Contact {
  int body = -1;            // index in FrameBodies::bodies()
  VECTOR3 offset{0, 0, 0};  // from the body's centre, global axes, on the contact sphere
  VECTOR3 vel{0, 0, 0};     // relative to the body's centre, global axes
  double tau = 0;           // seconds into the step
  Mat3 orientation;
};

struct FlightResult {
  FlightState state;  // at the end of the step; at a contact, as the contact finds it
  std::optional<Contact> contact;
  int lift_faults = 0;  // evaluations at which the lift function gave no finite number
  // The acceleration the sum of the loads gives (all but gravity: what an accelerometer on
  // board reads), its mean over the step as the integrator weighs it, global axes, m/s^2.
  VECTOR3 specific_force{0, 0, 0};
};

// Flies a vessel through one step: gravity of every body (each a point mass, with its zonal
// J2 term where it has one), and the sum of the loads of its thrust, the air of its
// reference body and the air's resistance to its turning, with translation and rotation
// integrated together. The substeps follow the stiffness of the loads (the drag's time
// constant, the frequencies of the air's moments), the vessel's turn, its orbit about the
// reference body and that body's orbit about the others, so that a step of any length stays
// physical. Stops where the path meets a surface and returns that contact.
FlightResult fly(const FlightInput &in, FrameBodies &bodies);

// Whether a vessel's step is a plain coast, which vessels over arrays (CoastBatch) step to
// the same bits: it has a reference body, gravity alone acts on it, it does not turn, its path
// stays clear of every surface through the step, and the step is short against its orbit's
// pace (one substep, not followed along the way).
bool plain_coast(const FlightInput &in, FrameBodies &bodies);
// The flight of a vessel whose step is no plain coast, or nothing for one that is (for the
// lanes to step): fly() with plain_coast's decision taken once for both.
std::optional<FlightResult> fly_unless_plain_coast(const FlightInput &in, FrameBodies &bodies);
// The result of a coast that ends at rpos, rvel: the orientation and spin as they were.
inline FlightResult coasted(const FlightInput &in, VECTOR3 rpos, VECTOR3 rvel) {
  FlightResult out;
  out.state = in.state;
  out.state.rpos = rpos;
  out.state.rvel = rvel;
  out.state.vrot = in.state.vrot + VECTOR3{0, 0, 0};
  return out;
}

// Whether a vessel stays out of the air of its reference body (nullptr for none) the whole
// step of dt: above the air's ceiling by more than its reach (its speed, and its thrust and
// twice the body's surface gravity at most, with a metre per second squared to spare).
bool above_air(const FlightInput &in, const Body *body, double dt);

// ---- touchdown.cpp
// The fraction (0 to 1) of the straight path from a to b, both relative to a sphere's
// centre, at which it first enters the sphere of radius r; nothing if it stays outside.
// A path that starts inside enters at 0 unless it leaves the sphere by its end.
std::optional<double> entry_fraction(VECTOR3 a, VECTOR3 b, double r);
// The radius of the sphere on which a vessel's centre of gravity rests on a body.
double contact_radius(double cog_elev, const Body &b);
// The body whose surface is nearest (the present one on a tie), with the state converted to
// it. Returns its index.
int nearest_body(const Bodies &bodies, const std::vector<BodyMotion> &now, int ref, FlightState &s);
// The same at the step's start, body ref kept without a look at the others while the bound of
// their gaps shows that none can be nearer.
int nearest_body(const FrameBodies &bodies, int ref, FlightState &s);

// Whether the path from r at velocity u (relative to body ref) stays clear of every contact
// sphere through the step, whatever gravity does in it: each body's distance is more than the
// reach of the motion relative to it (its speed, and the strongest pull on either). Where the
// bound of the gaps between the bodies shows the others out of reach, only body ref is tested;
// the answer is that of testing every body (clear_of_every_surface).
bool clear_of_surfaces(const FrameBodies &bodies, int ref, double cog_elev, VECTOR3 r, VECTOR3 u);
bool clear_of_every_surface(const FrameBodies &bodies, int ref, double cog_elev, VECTOR3 r,
                            VECTOR3 u);
// Whether a vessel resting on body ref lifts off: its thrust along the vertical beats its
// weight.
bool lifts_off(const FlightState &s, const Body &ref, const Burn &burn);

// How and where a vessel met the ground.
struct Touchdown {
  double longitude = 0, latitude = 0;  // rad
  double sink_speed = 0;               // down through the ground's surface, m/s
  double ground_speed = 0;             // along it, m/s
  double speed() const;                // relative to the ground, m/s
};
// The touchdown at a contact on body b, turned as it is at the contact's time.
Touchdown touchdown(const Contact &c, const Body &b, const BodyAxes &turned);

}  // namespace vk::host
