// A set-up value changed after a vessel has flown reaches its flight in the very next step:
// the flight reads the values the module set last, not those of its first frames.
#include <functional>

#include "host/physics/geometry.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;

namespace {
bool same(VECTOR3 a, VECTOR3 b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

class SetupChange : public vk::test::FlightTest {
 protected:
  // Two drag bodies alike, in one place in the tunnel's air, moving through it and turning,
  // flown one step. With lift off, neither asks its module during the flight.
  void two_flown(bool lift) {
    flight_world(false, "Air");
    Body &tunnel = *world().find_body("Tunnel");
    twin = &world().add_vessel("Twin", "Physics/drag_body");
    changed = &world().add_vessel("Changed", "Physics/drag_body");
    for (const Vessel *v : {twin, changed}) {
      if (!lift) v->object->SetLiftCoeffFunc(nullptr);
      place(*v, tunnel, {tunnel.radius + 50000, 0, 0}, {-120, 250, 40}, {1, 0, 0}, {0, 1, 0},
            {0, 0, 1}, {0.4, -0.3, 0.2});
    }
    world().step(0.1);
    ASSERT_TRUE(same(twin->state().rvel, changed->state().rvel));
    ASSERT_TRUE(same(twin->state().vrot, changed->state().vrot));
  }
  const Vessel *twin = nullptr;
  const Vessel *changed = nullptr;
};
}  // namespace

TEST_F(SetupChange, ASetUpValueChangedAfterTheFirstStepActsInTheNext) {
  struct Case {
    const char *setter;
    std::function<void(VESSEL &)> change;
  } cases[] = {
      {"SetSize", [](VESSEL &o) { o.SetSize(2); }},
      {"SetCW", [](VESSEL &o) { o.SetCW(1.5, 1.5, 2, 2); }},
      {"SetCrossSections",
       [](VESSEL &o) {
         o.SetCrossSections({4, 5, 6});
       }},
      {"SetPMI",
       [](VESSEL &o) {
         o.SetPMI({8, 1, 2});
       }},
      {"SetEmptyMass", [](VESSEL &o) { o.SetEmptyMass(60); }},
      {"SetRotDrag",
       [](VESSEL &o) {
         o.SetRotDrag({3, 3, 3});
       }},
      {"SetPitchMomentScale", [](VESSEL &o) { o.SetPitchMomentScale(0.5); }},
      {"SetBankMomentScale", [](VESSEL &o) { o.SetBankMomentScale(0.5); }},
      // A tank more: the list of propellant grows where the mass is summed from.
      {"CreatePropellantResource", [](VESSEL &o) { o.CreatePropellantResource(50); }},
  };
  for (bool lift : {true, false}) {
    for (const Case &c : cases) {
      two_flown(lift);
      c.change(*changed->object);
      world().step(0.1);
      const bool moved_apart = !same(twin->state().rvel, changed->state().rvel) ||
                               !same(twin->state().vrot, changed->state().vrot);
      EXPECT_TRUE(moved_apart) << c.setter << (lift ? ", lift on" : ", lift off")
                               << ": the step flew with the old value";
    }
  }
}

TEST_F(SetupChange, AThrusterFiredAfterTheFirstStepBurnsInTheNextAndStopsWhenCut) {
  for (bool lift : {true, false}) {
    two_flown(lift);
    const double m0 = changed->mass();
    changed->object->SetThrusterGroupLevel(THGROUP_ATT_PITCHUP, 1);
    world().step(0.1);
    const double m1 = changed->mass();
    EXPECT_LT(m1, m0) << (lift ? "lift on" : "lift off");
    EXPECT_EQ(twin->mass(), m0);
    EXPECT_FALSE(same(twin->state().vrot, changed->state().vrot));
    changed->object->SetThrusterGroupLevel(THGROUP_ATT_PITCHUP, 0);
    world().step(0.1);
    EXPECT_EQ(changed->mass(), m1) << (lift ? "lift on" : "lift off");
  }
}
