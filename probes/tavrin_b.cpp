// Probe B with probe A stacked ahead of it, released by key J.
#include "frame/module_entry.h"
#include "probes/indices.h"
#include "probes/probe.h"

namespace vk::probes {
namespace {

// Probe A rides at its offset and leaves from there at 0.3 m/s forward, with its empty mass
// of 562 kg and its full 62 kg tank: 1223 kg of stack, 599 kg of probe B alone.
constexpr VECTOR3 kProbeAOffset{0, 0, 1.57};
constexpr double kProbeBEmptyMass = 599;
constexpr double kProbeAStackMass = 624;

constexpr CarriedPayload kProbeA{
    .mesh = kProbeAMesh,
    .carrier_empty_mass = kProbeBEmptyMass,
    .stack_empty_mass = kProbeBEmptyMass + kProbeAStackMass,
    .release = {.class_name = "Vessels/Tavrin/tavrin_a",
                .fixed_name = "Tavrin-A",
                .name_suffix = nullptr,
                .offset = kProbeAOffset,
                .velocity = {0, 0, 0.3},
                .fill_propellant = false},
};

constexpr ProbeDesign kDesign{
    .mesh = "tavrin/tavrin_b",
    .empty_mass = 0,  // 1223 kg with probe A, 599 kg without: set every frame
    .payload = &kProbeA,
    .mirrored = false,
};

}  // namespace

class tavrin_b final : public Probe {
 public:
  using Probe::Probe;

  void clbkClassSetup(FILEHANDLE) override { class_setup(kDesign); }
  void clbkSaveState(FILEHANDLE scn) override { save_state(kDesign, scn); }
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override { load_state(kDesign, scn, status); }
  void clbkBeforeStep(double, double, double) override { before_step(kDesign); }
  void clbkPostStep(double, double simdt, double) override { post_step(kDesign, simdt); }
  void clbkDrawHUD(int, const HUDPAINTSPEC *hps, HDC hdc) override { draw_hud(kDesign, *hps, hdc); }
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override {
    return consume_key(kDesign, key, down, kstate);
  }
};

}  // namespace vk::probes

VESSELKIT_MODULE(vk::probes::tavrin_b, "Sep 23 2010")
