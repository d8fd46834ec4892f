/*
 * Applies a carrier's design data to the vessel, then fills in the caller's tank and thruster
 * handles.
 */
#include "frame/carrier.h"

namespace vk {

void set_up_carrier(const VESSEL &bus, const CarrierDesign &d, PROPELLANT_HANDLE &tank,
                    THRUSTER_HANDLE (&thrusters)[34], THRUSTER_HANDLE (&group_buffer)[4]) {
  set_drag_and_inertia(bus, d.airframe);
  // Mesh indices follow the order of adding, so the bus must come first to be mesh 0 and the
  // payload mesh 1.
  bus.SetMeshVisibilityMode(bus.AddMesh(d.mesh), d.mesh_visibility);
  bus.SetMeshVisibilityMode(bus.AddMesh(d.payload_mesh, d.payload_mesh_offset), d.mesh_visibility);
  set_camera_lift_touchdown(bus, d.airframe);
  bus.SetDockParams(d.dock.pos, d.dock.dir, d.dock.rot);
  create_tank_and_thrusters(bus, d.airframe, tank, thrusters, group_buffer);
}

}  // namespace vk
