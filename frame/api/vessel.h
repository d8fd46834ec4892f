// The vessel classes. A module derives its class from VESSEL2 (or VESSEL3) and overrides
// the callbacks it needs; every operation is defined by the host.
#pragma once

#include "frame/api/types.h"

// Windows stand-ins used by vessels: a device context for HUD text.
using HDC = struct DeviceContextTag *;

class VK_API VESSEL {
 public:
  VESSEL(OBJHANDLE hVessel, int fmodel = 1);
  virtual ~VESSEL();

  // ---- Set-up values. Any time; usually from clbkClassSetup.
  void SetSize(double size) const;
  void SetEmptyMass(double m) const;
  void SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const;
  void SetCrossSections(const VECTOR3 &cs) const;
  void SetPMI(const VECTOR3 &pmi) const;
  void SetRotDrag(const VECTOR3 &rd) const;
  void SetCOG_elev(double h) const;
  void SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) const;
  void SetCameraOffset(const VECTOR3 &co) const;
  void SetVisibilityLimit(double vislimit, double spotlimit = -1.0) const;
  void SetEnableFocus(bool enable) const;
  void SetClipRadius(double rad) const;
  void SetLiftCoeffFunc(LiftCoeffFunc lcf) const;
  void SetWingAspect(double aspect) const;
  void SetWingEffectiveness(double eff) const;
  void SetTrimScale(double scale) const;
  void SetPitchMomentScale(double scale) const;
  void SetBankMomentScale(double scale) const;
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

  // ---- Propellant and thrusters. Any time.
  PROPELLANT_HANDLE CreatePropellantResource(double maxmass, double mass = -1.0,
                                             double efficiency = 1.0) const;  // mass -1: full
  double GetPropellantMass(PROPELLANT_HANDLE ph) const;
  void SetPropellantMass(PROPELLANT_HANDLE ph, double mass) const;
  double GetEmptyMass() const;
  THRUSTER_HANDLE CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0,
                                 PROPELLANT_HANDLE hp = nullptr, double isp0 = 0.0,
                                 double isp_ref = 0.0, double p_ref = 101400.0) const;
  THGROUP_HANDLE CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE type) const;
  double GetThrusterLevel(THRUSTER_HANDLE th) const;
  void SetThrusterLevel(THRUSTER_HANDLE th, double level) const;
  void SetThrusterGroupLevel(THGROUP_TYPE type, double level) const;

  // ---- Particle streams and lights. Any time.
  // An exhaust stream flows while its thruster's level is above 0.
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
  double GetAltitude() const;  // distance from the reference body's centre less its radius
  OBJHANDLE GetSurfaceRef() const;
  OBJHANDLE GetHandle() const;
  char *GetName() const;
  int GetFlightModel() const;
  void GetGlobalPos(VECTOR3 &pos) const;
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

// Callbacks, in slot order. Each default is the host's own behaviour.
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
