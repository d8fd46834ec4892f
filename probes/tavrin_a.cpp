// Probe A flying on its own; also the class of the craft probe B releases.
#include "frame/module_entry.h"
#include "probes/probe.h"

namespace vk::probes {
namespace {

// The null payload makes the shared code skip the second mesh, the PLD line and the release. As
// the mass is above 0, class_setup sets it once.
constexpr ProbeDesign kDesign{
    .mesh = "tavrin/tavrin_a",
    .empty_mass = 562,
    .payload = nullptr,
    .mirrored = true,
};

}  // namespace

class tavrin_a final : public Probe {
 public:
  using Probe::Probe;

  void clbkClassSetup(FILEHANDLE) override { class_setup(kDesign); }
  void clbkSaveState(FILEHANDLE scn) override { save_state(kDesign, scn); }
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override { load_state(kDesign, scn, status); }
  // Nothing to do before a step: the empty mass changes only on a probe that carries a payload.
  void clbkBeforeStep(double, double, double) override {}
  void clbkPostStep(double, double simdt, double) override { post_step(kDesign, simdt); }
  void clbkDrawHUD(int, const HUDPAINTSPEC *hps, HDC hdc) override { draw_hud(kDesign, *hps, hdc); }
  // G and K are taken here, but J returns 0 because there is no payload to release.
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override {
    return consume_key(kDesign, key, down, kstate);
  }
};

}  // namespace vk::probes

VESSELKIT_MODULE(vk::probes::tavrin_a, "Sep 23 2010")
