// Value types, records and opaque handles of the vessel interface.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using WORD = std::uint16_t;
using COLORREF = std::uint32_t;
using BOOL = int;

// What the host library exports. On Windows the host DLL exports its whole interface and a
// module imports from it by name.
#ifdef _WIN32
#define VK_API
#else
#define VK_API __attribute__((visibility("default")))
#endif

struct VECTOR3 {
  double x, y, z;
};

// Opaque handles: the host gives them out and checks every one it is handed back.
using OBJHANDLE = struct ObjectTag *;  // vessels and celestial bodies
using MESHHANDLE = struct MeshTag *;
using PROPELLANT_HANDLE = struct PropellantTag *;
using THRUSTER_HANDLE = struct ThrusterTag *;
using THGROUP_HANDLE = struct ThrusterGroupTag *;
using PSTREAM_HANDLE = struct ParticleStreamTag *;
using ANIMATIONCOMPONENT_HANDLE = struct AnimationComponentTag *;
using SURFHANDLE = struct SurfaceTag *;
using FILEHANDLE = struct FileTag *;

// Lift coefficient as a function of the angle of attack (radians).
using LiftCoeffFunc = double (*)(double aoa);

// Thruster group types, by the host's numbering.
enum THGROUP_TYPE : int {
  THGROUP_MAIN = 0,
  THGROUP_RETRO = 1,
  THGROUP_HOVER = 2,
  THGROUP_ATT_PITCHUP = 3,
  THGROUP_ATT_PITCHDOWN = 4,
  THGROUP_ATT_YAWLEFT = 5,
  THGROUP_ATT_YAWRIGHT = 6,
  THGROUP_ATT_BANKLEFT = 7,
  THGROUP_ATT_BANKRIGHT = 8,
  THGROUP_ATT_RIGHT = 9,
  THGROUP_ATT_LEFT = 10,
  THGROUP_ATT_UP = 11,
  THGROUP_ATT_DOWN = 12,
  THGROUP_ATT_FORWARD = 13,
  THGROUP_ATT_BACK = 14,
  THGROUP_USER = 0x40
};

// A vessel's state as GetStatus gives it and oapiCreateVessel takes it.
// Positions and velocities are relative to rbody, in the axes of the global frame;
// arot holds the orientation as rotations about x, y, z (radians), applied z, then y, then x.
struct VESSELSTATUS {
  VECTOR3 rpos;
  VECTOR3 rvel;
  VECTOR3 vrot;  // angular velocity in the vessel frame (rad/s)
  VECTOR3 arot;
  double fuel;      // propellant level of the first resource, 0 to 1
  double eng_main;  // main engine level, -1 (retro) to 1
  double eng_hovr;  // hover engine level
  OBJHANDLE rbody;
  OBJHANDLE base;
  int port;
  int status;         // 0 free flight, 1 landed
  VECTOR3 vdata[10];  // landed: vdata[0] = (longitude, latitude, heading)
  double fdata[10];
  DWORD flag[10];
};

// The extensible state record (version 2), as DefSetStateEx takes it.
struct StateRecordV2 {
  struct FuelSpec {
    DWORD idx;
    double level;
  };
  struct ThrustSpec {
    DWORD idx;
    double level;
  };
  struct DockInfoSpec {
    DWORD idx;
    DWORD ridx;
    OBJHANDLE rvessel;
  };
  DWORD version;  // 2
  DWORD flag;
  OBJHANDLE rbody;
  OBJHANDLE base;
  int port;
  int status;  // 0 free flight, 1 landed
  VECTOR3 rpos;
  VECTOR3 rvel;
  VECTOR3 vrot;
  VECTOR3 arot;
  double surf_lng;  // landed: longitude, latitude, heading (radians)
  double surf_lat;
  double surf_hdg;
  DWORD nfuel;
  FuelSpec *fuel;
  DWORD nthruster;
  ThrustSpec *thruster;
  DWORD ndockinfo;
  DockInfoSpec *dockinfo;
  DWORD xpdr;
};

struct PARTICLESTREAMSPEC {
  enum LTYPE { EMISSIVE = 0, DIFFUSE = 1 };
  enum LEVELMAP { LVL_FLAT = 0, LVL_LIN = 1, LVL_SQRT = 2, LVL_PLIN = 3, LVL_PSQRT = 4 };
  enum ATMSMAP { ATM_FLAT = 0, ATM_PLIN = 1, ATM_PLOG = 2 };
  DWORD flags;
  double srcsize;
  double srcrate;
  double v0;
  double srcspread;
  double lifetime;
  double growthrate;
  double atmslowdown;
  LTYPE ltype;
  LEVELMAP levelmap;
  double lmin, lmax;
  ATMSMAP atmsmap;
  double amin, amax;
  SURFHANDLE tex;  // null: the host's default texture
};

// Mesh-group transforms of animation components. The host keeps the pointer it is
// given, so a record must live, unchanged, as long as the vessels that use it.
struct VK_API MGROUP_TRANSFORM {
  enum TYPE { NULLTRANSFORM = 0, ROTATE = 1, TRANSLATE = 2, SCALE = 3 };
  MGROUP_TRANSFORM(TYPE type, UINT mesh, const UINT *grp, UINT ngrp);
  TYPE type;
  UINT mesh;
  const UINT *grp;
  UINT ngrp;
};

struct VK_API MGROUP_ROTATE : MGROUP_TRANSFORM {
  MGROUP_ROTATE(UINT mesh, const UINT *grp, UINT ngrp, const VECTOR3 &ref, const VECTOR3 &axis,
                float angle);
  VECTOR3 ref;
  VECTOR3 axis;
  float angle;  // radians, right-handed about axis
};

struct VK_API MGROUP_TRANSLATE : MGROUP_TRANSFORM {
  MGROUP_TRANSLATE(UINT mesh, const UINT *grp, UINT ngrp, const VECTOR3 &shift);
  VECTOR3 shift;
};

struct VK_API MGROUP_SCALE : MGROUP_TRANSFORM {
  MGROUP_SCALE(UINT mesh, const UINT *grp, UINT ngrp, const VECTOR3 &ref, const VECTOR3 &scale);
  VECTOR3 ref;
  VECTOR3 scale;
};

struct COLOUR4 {
  float r, g, b, a;
};

struct ENGINESTATUS {
  double main;  // main engine level: main group level less retro group level
  double hover;
  int attmode;
};

struct HUDPAINTSPEC {
  int W, H;    // paint area in pixels
  int CX, CY;  // centre
  double Scale;
  int Markersize;
};

// A light source owned by the host vessel that created it.
class VK_API LightEmitter {
 public:
  // Any time.
  void Activate(bool active);
  bool IsActive() const;

 protected:
  LightEmitter() = default;
  ~LightEmitter() = default;
};

// The records' sizes are part of the binary interface: a module built elsewhere lays them out
// so (64-bit targets).
static_assert(sizeof(void *) != 8 ||
                  (sizeof(VECTOR3) == 24 && sizeof(VESSELSTATUS) == 504 &&
                   sizeof(StateRecordV2) == 208 && sizeof(PARTICLESTREAMSPEC) == 120 &&
                   sizeof(MGROUP_TRANSFORM) == 24 && sizeof(MGROUP_ROTATE) == 80 &&
                   sizeof(MGROUP_TRANSLATE) == 48 && sizeof(MGROUP_SCALE) == 72 &&
                   sizeof(COLOUR4) == 16 && sizeof(ENGINESTATUS) == 24 &&
                   sizeof(HUDPAINTSPEC) == 32),
              "a record of the vessel interface changed its size");
