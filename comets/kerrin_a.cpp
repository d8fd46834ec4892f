// The jets vessel of nucleus A.
#include "comets/comet_jets.h"
#include "frame/module_entry.h"

namespace vk::comets {
namespace {
// The jets 1300 m apart, mirrored across the x-z plane, each pointing away from it.
constexpr JetDesign kDesign{
    .source_rate = 0.2, .plus_y_pos = {0, 650, -1960}, .minus_y_pos = {0, -650, -1960}};
}  // namespace

class kerrin_a final : public CometJets {
 public:
  using CometJets::CometJets;
  void clbkClassSetup(FILEHANDLE) override { class_setup(kDesign); }
};

}  // namespace vk::comets

VESSELKIT_MODULE(vk::comets::kerrin_a, "Sep 22 2010")
