// The mobile service structure of a launch pad: an umbilical arm that swings away when a
// rocket at the pad runs its main engine above 90 percent, a tower that rolls back on a key,
// three floodlights switched by the side of its horizontal plane the global origin lies on,
// and vent and cloud streams. lpx4b and lpx4a differ only in a TowerDesign.
#pragma once

#include <array>
#include <cstddef>

#include "frame/api/api.h"
#include "frame/mechanism.h"
#include "launch_pad/indices.h"

namespace vk::launch_pad {

// One translation of the tower's animation, on mesh 0.
struct TowerTranslation {
  double state0, state1;  // range of the tower position over which it moves
  const UINT *groups;
  UINT ngroups;
  VECTOR3 shift;
};

inline constexpr std::size_t kMaxTowerTranslations = 2;

// What one pad's structure has of its own.
struct TowerDesign {
  const char *mesh;
  const UINT *umb_groups;  // the umbilical arm's mesh groups
  UINT umb_ngroups;
  TowerTranslation tower[kMaxTowerTranslations];  // the first tower_count are used
  std::size_t tower_count;
  bool umbilical_key;  // B toggles the umbilical arm
};

// Count consecutive mesh-group indices from first, for a module's group list.
template <UINT First, UINT Count>
constexpr std::array<UINT, Count> consecutive_groups() {
  std::array<UINT, Count> groups{};
  for (UINT i = 0; i < Count; ++i) groups[i] = First + i;
  return groups;
}

class ServiceTower : public VESSEL3 {
 public:
  using VESSEL3::VESSEL3;

  void clbkSaveState(FILEHANDLE scn) override;
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override;
  void clbkAfterCreation() override {}
  void clbkBeforeStep(double simt, double simdt, double mjd) override;
  void clbkPostStep(double simt, double simdt, double mjd) override;

  MechanismState umb_state;
  MechanismState tower_state;
  THRUSTER_HANDLE vent_emitter;
  THRUSTER_HANDLE base_emitter;
  UINT anim_umb;
  UINT anim_tower;
  double umb_pos;
  double tower_pos;
  int lights_off;  // 1: the floodlights are held dark; never saved
  LightEmitter *floodlights[kFloodlightCount];

 protected:
  // The bodies of clbkClassSetup and clbkConsumeBufferedKey, given the module's design.
  void class_setup(const TowerDesign &design);
  int consume_key(const TowerDesign &design, DWORD key, bool down, char *kstate);

 private:
  void define_animations(const TowerDesign &design);
  double nearby_engine_level() const;
  void switch_floodlights(bool active) const;
};

}  // namespace vk::launch_pad
