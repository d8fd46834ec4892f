// The jets vessel of a comet nucleus: an auxiliary vessel without a mesh that keeps itself
// on its nucleus's equator at the longitude facing the Sun and runs two gas jets while the
// time acceleration stays below 100.1. kerrin_b and kerrin_a differ only in a JetDesign.
#pragma once

#include "frame/api/api.h"

namespace vk::comets {

// What one nucleus's jets vessel has of its own.
struct JetDesign {
  double source_rate;   // particles per second of each jet's stream
  VECTOR3 plus_y_pos;   // position of the jet pointing along +y
  VECTOR3 minus_y_pos;  // position of the jet pointing along -y
};

class CometJets : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkAfterCreation() override {}
  void clbkBeforeStep(double simt, double simdt, double mjd) override;

 protected:
  void class_setup(const JetDesign &design);

 private:
  THRUSTER_HANDLE jet_minus_y;
  THRUSTER_HANDLE jet_plus_y;
  THRUSTER_HANDLE jet_group[2];
  PROPELLANT_HANDLE tank;
};

}  // namespace vk::comets
