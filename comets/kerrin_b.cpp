// The jets vessel of nucleus B.
#include "comets/comet_jets.h"
#include "frame/module_entry.h"

namespace vk::comets {
namespace {
// Both jets at one point, pointing opposite ways.
constexpr JetDesign kDesign{
    .source_rate = 0.3, .plus_y_pos = {0, 385, -1150}, .minus_y_pos = {0, 385, -1150}};
}  // namespace

class kerrin_b final : public CometJets {
 public:
  using CometJets::CometJets;
  void clbkClassSetup(FILEHANDLE) override { class_setup(kDesign); }
};

}  // namespace vk::comets

VESSELKIT_MODULE(vk::comets::kerrin_b, "Sep 21 2010")
