#include "comets/comet_jets.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace vk::comets {
namespace {

constexpr double size = 4000;
constexpr double empty_mass = 10;
constexpr double visibility_limit = 0;
constexpr double spot_limit = -1;
constexpr double cw_z_pos = 0.3, cw_z_neg = 0.3, cw_x = 0.6, cw_y = 0.9;
constexpr VECTOR3 rot_drag{0.6, 0.6, 0.35};
constexpr VECTOR3 camera_offset{0, 2, -6};
constexpr VECTOR3 touchdown[3] = {{0, -1, -0.01}, {-1, 1, -0.01}, {1, 1, -0.01}};

constexpr double tank_mass = 1000;
constexpr double tank_efficiency = 1.0;

// Zero thrust: the jets push nothing; their level only switches the streams.
constexpr double jet_thrust = 0;
constexpr double jet_isp = 1e9;
constexpr double jet_isp_ref = 0;
constexpr double jet_p_ref = 101400;

constexpr double jets_off_warp = 100.1;  // time acceleration from which the jets stop
constexpr double replace_altitude = 5;   // below this the vessel is put back on the surface

constexpr double pi = std::numbers::pi;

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
  SetSize(size);
  SetEmptyMass(empty_mass);
  SetVisibilityLimit(visibility_limit, spot_limit);
  SetEnableFocus(false);
  SetCW(cw_z_pos, cw_z_neg, cw_x, cw_y);
  SetRotDrag(rot_drag);
  SetCameraOffset(camera_offset);
  SetTouchdownPoints(touchdown[0], touchdown[1], touchdown[2]);

  tank = CreatePropellantResource(tank_mass, tank_mass, tank_efficiency);
  jet_plus_y = CreateThruster(design.plus_y_pos, {0, 1, 0}, jet_thrust, tank, jet_isp, jet_isp_ref,
                              jet_p_ref);
  jet_minus_y = CreateThruster(design.minus_y_pos, {0, -1, 0}, jet_thrust, tank, jet_isp,
                               jet_isp_ref, jet_p_ref);
  jet_group[0] = jet_plus_y;
  jet_group[1] = jet_minus_y;
  CreateThrusterGroup(jet_group, 2, THGROUP_MAIN);

  // One record for both streams; the host copies it when a stream is added.
  PARTICLESTREAMSPEC stream = jet_stream(design.source_rate);
  AddExhaustStream(jet_plus_y, &stream);
  AddExhaustStream(jet_minus_y, &stream);
}

void CometJets::clbkBeforeStep(double, double, double) {
  SetThrusterGroupLevel(THGROUP_MAIN, oapiGetTimeAcceleration() < jets_off_warp ? 1.0 : 0.0);

  // Without a Sun or a nucleus there is no point to stand on: leave the state as it is.
  OBJHANDLE sun = oapiGetGbodyByName("Sun");
  OBJHANDLE nucleus = GetSurfaceRef();
  if (sun == nullptr || nucleus == nullptr) return;
  double rotation = oapiGetPlanetCurrentRotation(nucleus);
  VECTOR3 r;
  oapiGetRelativePos(nucleus, sun, &r);

  // atan2(r.z, r.x) + pi is the direction toward the Sun in the global x-z plane.
  double longitude = std::atan2(r.z, r.x) + pi - rotation;
  if (longitude > 2 * pi) {
    longitude -= 2 * pi;
  } else if (longitude < 0) {
    longitude += 2 * pi;
  }

  StateRecordV2 status;
  std::memset(&status, 0, sizeof status);
  status.version = 2;
  status.rbody = nucleus;
  status.status = 1;
  status.surf_lng = longitude;
  status.surf_lat = 0;
  status.surf_hdg = 0;

  if (GetAltitude() < replace_altitude) {
    DefSetStateEx(&status);
    SetPropellantMass(tank, tank_mass);
  }
}

}  // namespace vk::comets
