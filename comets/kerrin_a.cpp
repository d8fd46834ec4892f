#include "comets/comet_jets.h"
#include "frame/module_entry.h"

namespace {
// The jets 1300 m apart, mirrored across the x-z plane, each pointing away from it.
constexpr vk::comets::JetDesign design{
    .source_rate = 0.2, .plus_y_pos = {0, 650, -1960}, .minus_y_pos = {0, -650, -1960}};
}  // namespace

class kerrin_a : public vk::comets::CometJets {
 public:
  using CometJets::CometJets;
  void clbkClassSetup(FILEHANDLE) override { class_setup(design); }
};

VESSELKIT_MODULE(kerrin_a, "Sep 22 2010")
