// The vessel classes. A module derives its class from VESSEL2 (or VESSEL3) and overrides
// the callbacks it needs; every operation is defined by the host.
//
// Units are SI (metres, kilograms, seconds, newtons, radians) unless a line says otherwise.
// Positions and directions "in the vessel frame" are from the centre of gravity along the
// vessel's axes (x right, y up, z forward; left-handed, as the global frame). Every value
// handed to an operation must be a finite number: one that is not is reported as a
// diagnostic naming the operation, and not used (a setter keeps the value it had, a creator
// returns null).
#pragma once

#include "frame/api/types.h"

// Windows stand-ins used by vessels: a device context for HUD text.
using HDC = struct DeviceContextTag *;

class VK_API VESSEL {
 public:
  VESSEL(OBJHANDLE hVessel, int fmodel = 1);
  virtual ~VESSEL();

  // ---- Set-up values. Any time; usually from clbkClassSetup. Coefficients and areas below 0
  // act as 0.
  void SetSize(double size) const;    // mean radius, m: the lever of the moments and drag
  void SetEmptyMass(double m) const;  // kg, above 0
  // Drag coefficients (no unit) for airflow along +z, along -z, along x and along y.
  void SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const;
  // Areas, m^2, seen along the vessel's x, y and z axes: each with its axis' drag coefficient.
  void SetCrossSections(const VECTOR3 &cs) const;
  // Principal moments of inertia over the mass, m^2, about x, y and z; each above 0.
  void SetPMI(const VECTOR3 &pmi) const;
  // Coefficients (no unit) of the air's damping of the rotation about x, y and z.
  void SetRotDrag(const VECTOR3 &rd) const;
  void SetCOG_elev(double h) const;  // height of the centre of gravity when landed, m
  // Three points of the vessel frame, m, that touch the ground when it stands on it.
  void SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) const;
  void SetCameraOffset(const VECTOR3 &co) const;  // vessel frame, m; kept, not used headless
  // Fractions of the view's size below which the vessel and its lights are not drawn; kept,
  // not used headless.
  void SetVisibilityLimit(double vislimit, double spotlimit = -1.0) const;
  void SetEnableFocus(bool enable) const;
  void SetClipRadius(double rad) const;  // m; kept, not used headless
  // Lift coefficient against the angle of attack (radians, about the x axis); lift acts in
  // the y-z plane on the area along y.
  void SetLiftCoeffFunc(LiftCoeffFunc lcf) const;
  void SetWingAspect(double aspect) const;       // kept in the record, not used by the flight
  void SetWingEffectiveness(double eff) const;   // kept in the record, not used by the flight
  void SetTrimScale(double scale) const;         // lift's lever behind the centre, over size
  void SetPitchMomentScale(double scale) const;  // weathervane moment about x (no unit)
  void SetBankMomentScale(double scale) const;   // weathervane moment about y (no unit)
  // A docking port: position, m, approach direction and its reference "up", vessel frame.
  void SetDockParams(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const;

  // ---- Meshes and animations. Any time.
  // Mesh indices count from 0 in the order added. DelMesh of a mesh that is gone returns false.
  UINT AddMesh(const char *meshname, const VECTOR3 *ofs = nullptr) const;
  bool SetMeshVisibilityMode(UINT meshidx, WORD mode) const;
  bool DelMesh(UINT idx, bool retain_anim = false) const;
  UINT CreateAnimation(double initial_state) const;
  ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(UINT anim, double state0, double state1,
                                                  MGROUP_TRANSFORM *trans,
                                                  ANIMATIONCOMPONENT_HANDLE parent = nullptr) const;
  bool SetAnimation(UINT anim, double state) const;  // state 0 to 1
  // A mesh's offset is in the vessel frame, m.

  // ---- Propellant and thrusters. Any time.
  // Masses in kg; mass -1: full. efficiency (no unit, 0 or less: 1) divides the specific
  // impulse of the thrusters that draw on it.
  PROPELLANT_HANDLE CreatePropellantResource(double maxmass, double mass = -1.0,
                                             double efficiency = 1.0) const;
  double GetPropellantMass(PROPELLANT_HANDLE ph) const;
  void SetPropellantMass(PROPELLANT_HANDLE ph, double mass) const;
  double GetEmptyMass() const;
  // pos and dir (the direction of the thrust, made unit) in the vessel frame; maxth0 in N;
  // isp0, the specific impulse, in m/s (the exhaust speed; 0: it uses no propellant). isp_ref and
  // p_ref (a second impulse at an ambient pressure, Pa) are kept and written back, not used:
  // the host's thrust does not change with the air's pressure.
  THRUSTER_HANDLE CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0,
                                 PROPELLANT_HANDLE hp = nullptr, double isp0 = 0.0,
                                 double isp_ref = 0.0, double p_ref = 101400.0) const;
  THGROUP_HANDLE CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE type) const;
  double GetThrusterLevel(THRUSTER_HANDLE th) const;
  void SetThrusterLevel(THRUSTER_HANDLE th, double level) const;      // 0 to 1
  void SetThrusterGroupLevel(THGROUP_TYPE type, double level) const;  // 0 to 1

  // ---- Particle streams and lights. Any time.
  // An exhaust stream flows while its thruster's level is above 0; its pos is in the vessel
  // frame, m. A spot light's pos and dir are in the vessel frame, range in m, its cone's
  // umbra and penumbra angles in radians; its attenuation factors have no unit.
  PSTREAM_HANDLE AddExhaustStream(THRUSTER_HANDLE th, PARTICLESTREAMSPEC *pss = nullptr) const;
  PSTREAM_HANDLE AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3 &pos,
                                  PARTICLESTREAMSPEC *pss = nullptr) const;
  PSTREAM_HANDLE AddReentryStream(PARTICLESTREAMSPEC *pss) const;
  LightEmitter *AddSpotLight(const VECTOR3 &pos, const VECTOR3 &dir, double range, double att0,
                             double att1, double att2, double umbra, double penumbra,
                             const COLOUR4 &diffuse, const COLOUR4 &specular,
                             const COLOUR4 &ambient) const;

  // ---- State and frames. Any time after the vessel exists.
  void GetStatus(VESSELSTATUS &status) const;
  void DefSetStateEx(const void *status) const;  // takes a StateRecordV2
  double GetAltitude() const;  // distance from the reference body's centre less its radius, m
  OBJHANDLE GetSurfaceRef() const;
  OBJHANDLE GetHandle() const;
  char *GetName() const;
  int GetFlightModel() const;
  void GetGlobalPos(VECTOR3 &pos) const;  // m, global frame
  // Points, m: from the vessel frame to the global frame and back.
  void Local2Global(const VECTOR3 &local, VECTOR3 &global) const;
  void Global2Local(const VECTOR3 &global, VECTOR3 &local) const;
  void Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const;   // relative to the reference body
  void GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const;  // rotation only

  // ---- Scenario. Only from clbkLoadStateEx: the host's own vessel lines.
  void ParseScenarioLineEx(char *line, void *status) const;

 private:
  OBJHANDLE handle_;
  int flight_model_;
};

// Callbacks, in slot order (the binary interface: tests/host/abi_test.cpp holds it). Each
// default is the host's own behaviour.
class VK_API VESSEL2 : public VESSEL {
 public:
  VESSEL2(OBJHANDLE hVessel, int fmodel = 1);

  virtual void clbkClassSetup(FILEHANDLE cfg);                 // once, first
  virtual void clbkSaveState(FILEHANDLE scn);                  // writes the host's lines
  virtual void clbkLoadStateEx(FILEHANDLE scn, void *status);  // from a scenario only
  virtual void clbkAfterCreation();                            // once, state set
  virtual void clbkBeforeStep(double simt, double simdt, double mjd);
  virtual void clbkPostStep(double simt, double simdt, double mjd);
  virtual void clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, HDC hDC);
  virtual int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate);  // 1: used

  // Further callbacks of the table; the host's defaults do nothing (set-state applies
  // the record with DefSetStateEx).
  virtual void clbkSetStateEx(const void *status);
  virtual void clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel, OBJHANDLE hOldVessel);
  virtual void clbkVisualCreated(void *vis, int refcount);
  virtual void clbkVisualDestroyed(void *vis, int refcount);
  virtual int clbkConsumeDirectKey(char *kstate);
  virtual void clbkDockEvent(int dock, OBJHANDLE mate);
  virtual void clbkAnimate(double simt);
  virtual void clbkRCSMode(int mode);
  virtual void clbkNavMode(int mode, bool active);
  virtual bool clbkLoadPanel(int id);
  virtual bool clbkLoadVC(int id);
};

class VK_API VESSEL3 : public VESSEL2 {
 public:
  VESSEL3(OBJHANDLE hVessel, int fmodel = 1);

  virtual int clbkGeneric(int msgid, int prm, void *context);
  virtual bool clbkLoadPanel2D(int id, void *hPanel, DWORD viewW, DWORD viewH);
  virtual bool clbkPanelMouseEvent(int id, int event, int mx, int my, void *context);
  virtual bool clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf, void *context);
};
