// Probe A flying on its own; also the class of the craft probe B releases.
#include "frame/module_entry.h"
#include "probes/probe.h"

constexpr tavrin::ProbeModel tavrin::model{
    .mesh = "tavrin/tavrin_a",
    .empty_mass = 562,
    .carries_probe_a = false,
    .mirrored = true,
};

class tavrin_a final : public tavrin::Probe {
 public:
  using Probe::Probe;
};

VESSELKIT_MODULE(tavrin_a, "Sep 23 2010")
