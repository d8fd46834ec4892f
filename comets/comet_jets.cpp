#include "comets/comet_jets.h"

#include <cmath>
#include <cstring>

#include "frame/angles.h"

namespace vk::comets {
namespace {

constexpr double kSize = 4000;
constexpr double kEmptyMass = 10;
constexpr double kVisibilityLimit = 0;
constexpr double kSpotLimit = -1;
constexpr double kCW[4] = {0.3, 0.3, 0.6, 0.9};  // positive z, negative z, x, y
constexpr VECTOR3 kRotDrag{0.6, 0.6, 0.35};
constexpr VECTOR3 kCameraOffset{0, 2, -6};
constexpr VECTOR3 kTouchdown[3] = {{0, -1, -0.01}, {-1, 1, -0.01}, {1, 1, -0.01}};

constexpr double kTankMass = 1000;
constexpr double kTankEfficiency = 1.0;

// Zero thrust: the jets push nothing; their level only switches the streams.
constexpr double kJetThrust = 0;
constexpr double kJetIsp = 1e9;
constexpr double kJetIspRef = 0;
constexpr double kJetPRef = 101400;

constexpr double kJetsOffWarp = 100.1;  // time acceleration from which the jets stop
constexpr double kReplaceAltitude = 5;  // below this the vessel is put back on the surface

// The stream record of both jets, in field order.
PARTICLESTREAMSPEC jet_stream(double source_rate) {
  return {.flags = 0,
          .srcsize = 200,
          .srcrate = source_rate,
          .v0 = 60,
          .srcspread = 10,
          .lifetime = 50,
          .growthrate = 180,
          .atmslowdown = 1.0,
          .ltype = PARTICLESTREAMSPEC::EMISSIVE,
          .levelmap = PARTICLESTREAMSPEC::LVL_SQRT,
          .lmin = 0.17,
          .lmax = 0.17,
          .atmsmap = PARTICLESTREAMSPEC::ATM_FLAT,
          .amin = 0.17,
          .amax = 0.17,
          .tex = nullptr};
}

}  // namespace

void CometJets::class_setup(const JetDesign &design) {
  SetSize(kSize);
  SetEmptyMass(kEmptyMass);
  SetVisibilityLimit(kVisibilityLimit, kSpotLimit);
  SetEnableFocus(false);
  SetCW(kCW[0], kCW[1], kCW[2], kCW[3]);
  SetRotDrag(kRotDrag);
  SetCameraOffset(kCameraOffset);
  SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);

  tank = CreatePropellantResource(kTankMass, kTankMass, kTankEfficiency);
  jet_plus_y =
      CreateThruster(design.plus_y_pos, {0, 1, 0}, kJetThrust, tank, kJetIsp, kJetIspRef, kJetPRef);
  jet_minus_y = CreateThruster(design.minus_y_pos, {0, -1, 0}, kJetThrust, tank, kJetIsp,
                               kJetIspRef, kJetPRef);
  jet_group[0] = jet_plus_y;
  jet_group[1] = jet_minus_y;
  CreateThrusterGroup(jet_group, 2, THGROUP_MAIN);

  // One record for both streams; the host copies it when a stream is added.
  PARTICLESTREAMSPEC stream = jet_stream(design.source_rate);
  AddExhaustStream(jet_plus_y, &stream);
  AddExhaustStream(jet_minus_y, &stream);
}

void CometJets::clbkBeforeStep(double, double, double) {
  SetThrusterGroupLevel(THGROUP_MAIN, oapiGetTimeAcceleration() < kJetsOffWarp ? 1.0 : 0.0);

  // Without a Sun or a nucleus there is no point to stand on: leave the state as it is.
  OBJHANDLE sun = oapiGetGbodyByName("Sun");
  OBJHANDLE nucleus = GetSurfaceRef();
  if (sun == nullptr || nucleus == nullptr) return;
  double rotation = oapiGetPlanetCurrentRotation(nucleus);
  VECTOR3 r;
  oapiGetRelativePos(nucleus, sun, &r);

  // atan2(r.z, r.x) + kPi is the direction toward the Sun in the global x-z plane.
  double longitude = std::atan2(r.z, r.x) + kPi - rotation;
  if (longitude > kTwoPi) {
    longitude -= kTwoPi;
  } else if (longitude < 0) {
    longitude += kTwoPi;
  }

  StateRecordV2 status;
  std::memset(&status, 0, sizeof status);
  status.version = 2;
  status.rbody = nucleus;
  status.status = 1;
  status.surf_lng = longitude;
  status.surf_lat = 0;
  status.surf_hdg = 0;

  if (GetAltitude() < kReplaceAltitude) {
    DefSetStateEx(&status);
    SetPropellantMass(tank, kTankMass);
  }
}

}  // namespace vk::comets
