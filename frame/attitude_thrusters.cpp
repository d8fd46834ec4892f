#include "frame/attitude_thrusters.h"

namespace vk {
namespace {

struct ThrusterRow {
  VECTOR3 pos;
  VECTOR3 dir;
  int size;  // maximum thrust in multiples of t
};

// Index order: the handles land in thrusters[] at these indices.
constexpr ThrusterRow kThrusters[34] = {
    {{0.5, 0, 0.5}, {0, 1, 0}, 1},     //  0 pitch up
    {{0.5, 0, 0.5}, {0, -1, 0}, 1},    //  1 pitch down
    {{-0.5, 0, 0.5}, {0, 1, 0}, 1},    //  2 pitch up
    {{-0.5, 0, 0.5}, {0, -1, 0}, 1},   //  3 pitch down
    {{0.5, 0, -0.5}, {0, 1, 0}, 1},    //  4 pitch down
    {{0.5, 0, -0.5}, {0, -1, 0}, 1},   //  5 pitch up
    {{-0.5, 0, -0.5}, {0, 1, 0}, 1},   //  6 pitch down
    {{-0.5, 0, -0.5}, {0, -1, 0}, 1},  //  7 pitch up
    {{0.5, 0, 0.5}, {-1, 0, 0}, 2},    //  8 yaw left
    {{-0.5, 0, 0.5}, {1, 0, 0}, 2},    //  9 yaw right
    {{0.5, 0, -0.5}, {-1, 0, 0}, 2},   // 10 yaw right
    {{-0.5, 0, -0.5}, {1, 0, 0}, 2},   // 11 yaw left
    {{0, 0, -0.5}, {0, 0, 1}, 4},      // 12 forward
    {{0, 0, 0.5}, {0, 0, -1}, 4},      // 13 back
    {{0.5, 0, 0.5}, {0, 1, 0}, 1},     // 14 bank left
    {{-0.5, 0, -0.5}, {0, -1, 0}, 1},  // 15 bank left
    {{0.5, 0, 0.5}, {0, -1, 0}, 1},    // 16 bank right
    {{0.5, 0, -0.5}, {0, -1, 0}, 1},   // 17 bank right
    {{-0.5, 0, 0.5}, {0, 1, 0}, 1},    // 18 bank right
    {{-0.5, 0, -0.5}, {0, 1, 0}, 1},   // 19 bank right
    {{0.5, 0, -0.5}, {0, 1, 0}, 1},    // 20 bank left
    {{-0.5, 0, 0.5}, {0, -1, 0}, 1},   // 21 bank left
    {{0.5, 0, 0.5}, {0, 1, 0}, 1},     // 22 up
    {{0.5, 0, -0.5}, {0, 1, 0}, 1},    // 23 up
    {{-0.5, 0, 0.5}, {0, 1, 0}, 1},    // 24 up
    {{-0.5, 0, -0.5}, {0, 1, 0}, 1},   // 25 up
    {{0.5, 0, 0.5}, {0, -1, 0}, 1},    // 26 down
    {{0.5, 0, -0.5}, {0, -1, 0}, 1},   // 27 down
    {{-0.5, 0, 0.5}, {0, -1, 0}, 1},   // 28 down
    {{-0.5, 0, -0.5}, {0, -1, 0}, 1},  // 29 down
    {{0.5, 0, 0.5}, {-1, 0, 0}, 2},    // 30 left
    {{0.5, 0, -0.5}, {-1, 0, 0}, 2},   // 31 left
    {{-0.5, 0, 0.5}, {1, 0, 0}, 2},    // 32 right
    {{-0.5, 0, -0.5}, {1, 0, 0}, 2},   // 33 right
};

struct GroupRow {
  THGROUP_TYPE type;
  int count;
  int members[4];
};

// Creation order of the groups.
constexpr GroupRow kGroups[12] = {
    {THGROUP_ATT_PITCHUP, 4, {0, 2, 5, 7}},
    {THGROUP_ATT_PITCHDOWN, 4, {1, 3, 4, 6}},
    {THGROUP_ATT_BANKLEFT, 4, {14, 20, 21, 15}},
    {THGROUP_ATT_BANKRIGHT, 4, {16, 17, 18, 19}},
    {THGROUP_ATT_UP, 4, {22, 23, 24, 25}},
    {THGROUP_ATT_DOWN, 4, {26, 27, 28, 29}},
    {THGROUP_ATT_YAWLEFT, 2, {8, 11}},
    {THGROUP_ATT_YAWRIGHT, 2, {9, 10}},
    {THGROUP_ATT_LEFT, 2, {30, 31}},
    {THGROUP_ATT_RIGHT, 2, {32, 33}},
    {THGROUP_ATT_FORWARD, 1, {12}},
    {THGROUP_ATT_BACK, 1, {13}},
};

}  // namespace

void create_attitude_thrusters(const VESSEL &vessel, double t, double isp, PROPELLANT_HANDLE tank,
                               THRUSTER_HANDLE (&thrusters)[34],
                               THRUSTER_HANDLE (&group_buffer)[4]) {
  for (int i = 0; i < 34; ++i) {
    const ThrusterRow &row = kThrusters[i];
    thrusters[i] = vessel.CreateThruster(row.pos, row.dir, row.size * t, tank, isp, 0, 101400);
  }
  for (const GroupRow &group : kGroups) {
    if (group.count == 1) {
      vessel.CreateThrusterGroup(&thrusters[group.members[0]], 1, group.type);
      continue;
    }
    for (int j = 0; j < group.count; ++j) group_buffer[j] = thrusters[group.members[j]];
    vessel.CreateThrusterGroup(group_buffer, group.count, group.type);
  }
}

}  // namespace vk
