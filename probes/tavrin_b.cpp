// Probe B with probe A stacked ahead of it, released by key J.
#include "frame/module_entry.h"
#include "probes/probe.h"

constexpr tavrin::ProbeModel tavrin::model{
    .mesh = "tavrin/tavrin_b",
    .empty_mass = 0,  // 1223 kg with probe A, 599 kg without: set every frame
    .carries_probe_a = true,
    .mirrored = false,
};

class tavrin_b final : public tavrin::Probe {
 public:
  using Probe::Probe;
};

VESSELKIT_MODULE(tavrin_b, "Sep 23 2010")
