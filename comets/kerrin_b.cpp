#include "comets/comet_jets.h"
#include "frame/module_entry.h"

namespace {
// Both jets at one point, pointing opposite ways.
constexpr vk::comets::JetDesign design{
    .source_rate = 0.3, .plus_y_pos = {0, 385, -1150}, .minus_y_pos = {0, 385, -1150}};
}  // namespace

class kerrin_b : public vk::comets::CometJets {
 public:
  using CometJets::CometJets;
  void clbkClassSetup(FILEHANDLE) override { class_setup(design); }
};

VESSELKIT_MODULE(kerrin_b, "Sep 21 2010")
