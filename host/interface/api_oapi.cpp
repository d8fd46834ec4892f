// The host's definitions of the oapi functions and its recording of HUD text.
#include <cstring>

#include "host/interface/call.h"
#include "host/platform/platform.h"

using namespace vk::host;

namespace {

// The world and the journal of the calling vessel; null without a world.
template <class... A>
World::Impl *begin(const char *op, const A &...args) {
  World::Impl *w = current_impl();
  // The call is recorded before its arguments are checked, so a call that is then refused stands
  // in the journal too.
  if (w) record_caller(*w, op, args...);
  return w;
}

// A vessel or body position, or nothing with a diagnostic.
bool object_pos(World::Impl &w, OBJHANDLE h, const char *op, VECTOR3 &pos) {
  // Vessels are tried before bodies. When neither knows the handle, pos keeps what the caller put
  // there, which is why the callers zero it or ignore it on false.
  if (const VesselState *s = w.registry.state(h)) {
    pos = global_pos(*s);
    return true;
  }
  if (Body *b = w.registry.body(h)) {
    pos = b->pos;
    return true;
  }
  w.diagnose(w.context.caller(), op, "unknown object handle");
  return false;
}

}  // namespace

OBJHANDLE oapiCreateVessel(const char *name, const char *classname, const VESSELSTATUS &status) {
  World::Impl *w = begin("oapiCreateVessel", name, classname, status.rpos, status.rvel, status.arot,
                         status.vrot, status.fuel, status.status);
  if (!w) return nullptr;
  // A null or empty name is refused here, but of the class name just null is; an empty one goes on
  // to create_vessel.
  if (!name || !*name || !classname) {
    w->diagnose(w->context.caller(), "oapiCreateVessel", "no name or class");
    return nullptr;
  }
  try {
    const Vessel *v = w->self.create_vessel(name, classname, status);
    // Null from create_vessel is passed on without a further diagnostic.
    return v ? v->handle() : nullptr;
  } catch (const InputError &e) {
    // The exception ends here, so the module that called sees a null handle. An error that belongs
    // to no file is reported by its reason alone.
    w->diagnose(w->context.caller(), "oapiCreateVessel", e.file.empty() ? e.reason : e.what());
    return nullptr;
  }
}

DWORD oapiGetVesselCount() {
  World::Impl *w = begin("oapiGetVesselCount");
  return w ? static_cast<DWORD>(w->registry.vessels().size()) : 0;
}

OBJHANDLE oapiGetVesselByIndex(DWORD index) {
  World::Impl *w = begin("oapiGetVesselByIndex", index);
  if (!w) return nullptr;
  // Valid indices run from 0 to the count less one; with three vessels, index 3 is diagnosed.
  if (index >= w->registry.vessels().size()) {
    w->diagnose(w->context.caller(), "oapiGetVesselByIndex", "no vessel " + std::to_string(index));
    return nullptr;
  }
  return w->registry.vessel_handle(index);
}

void oapiGetEngineStatus(OBJHANDLE hVessel, ENGINESTATUS *es) {
  World::Impl *w = begin("oapiGetEngineStatus", hVessel);
  if (!w || !es) return;
  *es = ENGINESTATUS{};
  Vessel *v = w->registry.vessel(hVessel);
  // The record was cleared above, so an unknown vessel reads as all engines off.
  if (!v) return w->diagnose(w->context.caller(), "oapiGetEngineStatus", "unknown vessel handle");
  // Main and retro share one signed value: full retro with main off gives -1.
  es->main = v->group_level(THGROUP_MAIN) - v->group_level(THGROUP_RETRO);
  es->hover = v->group_level(THGROUP_HOVER);
}

OBJHANDLE oapiGetObjectByName(const char *name) {
  World::Impl *w = begin("oapiGetObjectByName", name);
  if (!w || !name) return nullptr;
  // A name that is not found is not diagnosed here; the caller gets what the registry returns.
  return w->registry.find_object(name);
}

OBJHANDLE oapiGetGbodyByName(const char *name) {
  World::Impl *w = begin("oapiGetGbodyByName", name);
  if (!w || !name) return nullptr;
  Body *b = w->registry.find_body(name);
  return b ? b->handle() : nullptr;
}

void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3 *pos) {
  World::Impl *w = begin("oapiGetGlobalPos", hObj);
  if (!w || !pos) return;
  *pos = {0, 0, 0};
  object_pos(*w, hObj, "oapiGetGlobalPos", *pos);
}

void oapiGetRelativePos(OBJHANDLE hObj, OBJHANDLE hRef, VECTOR3 *pos) {
  World::Impl *w = begin("oapiGetRelativePos", hObj, hRef);
  if (!w || !pos) return;
  *pos = {0, 0, 0};
  VECTOR3 a, b;
  // The result is written when both handles are known; otherwise it stays zero. The second handle
  // is not looked up, nor diagnosed, once the first has failed.
  if (object_pos(*w, hObj, "oapiGetRelativePos", a) &&
      object_pos(*w, hRef, "oapiGetRelativePos", b))
    *pos = a - b;
}

bool oapiReadScenario_nextline(FILEHANDLE scn, char *&line) {
  World::Impl *w = begin("oapiReadScenario_nextline");
  if (!w) return false;
  ScenarioReader *r = w->context.reader();
  // The handle a module holds is the reader's address. Comparing it with the current reader
  // refuses a handle kept from an earlier block.
  if (!r || reinterpret_cast<FILEHANDLE>(r) != scn) {
    w->diagnose(w->context.caller(), "oapiReadScenario_nextline", "not reading a scenario block");
    return false;
  }
  // The end of the block is the normal way out of a reading loop: false without a diagnostic, and
  // line is left as it was.
  if (r->next >= r->lines.size()) return false;
  // ParseScenarioLineEx takes this number for its error report.
  r->current_line = r->lines[r->next].first;
  r->current = r->lines[r->next].second;
  ++r->next;
  // The module gets a writable pointer into r->current, not into the stored lines. The next call
  // overwrites that text, so a module that needs it longer must copy it.
  line = r->current.data();
  // The text handed out is an input to the module, so it is recorded along with the call.
  record_caller(*w, "line", r->current);
  return true;
}

namespace {
ScenarioWriter *writer_for(World::Impl &w, FILEHANDLE scn, const char *op) {
  ScenarioWriter *wr = w.context.writer();
  // The same test as for reading: the handle must be the address of the writer now in use.
  if (!wr || reinterpret_cast<FILEHANDLE>(wr) != scn) {
    w.diagnose(w.context.caller(), op, "not writing a scenario block");
    return nullptr;
  }
  return wr;
}
}  // namespace

void oapiWriteScenario_string(FILEHANDLE scn, const char *item, const char *string) {
  World::Impl *w = begin("oapiWriteScenario_string", item, string);
  if (!w) return;
  if (ScenarioWriter *wr = writer_for(*w, scn, "oapiWriteScenario_string")) {
    // A blank in the key would move the border between key and value when the line is read back,
    // and a line break would make two lines of one.
    if (!item || !*item || std::strpbrk(item, " \t\r\n") ||
        (string && std::strpbrk(string, "\r\n")))
      return w->diagnose(w->context.caller(), "oapiWriteScenario_string",
                         "a key must be one word and a value one line");
    const std::string line = std::string(item) + " " + (string ? string : "");
    // A line the world objects to is left out and diagnosed; the lines already written stay.
    if (std::string problem = w->module_line_problem(item, line); !problem.empty())
      return w->diagnose(w->context.caller(), "oapiWriteScenario_string",
                         problem + "; left out of the save");
    wr->lines.push_back(line);
  }
}

void oapiWriteScenario_int(FILEHANDLE scn, const char *item, int i) {
  World::Impl *w = begin("oapiWriteScenario_int", item, i);
  if (!w) return;
  if (ScenarioWriter *wr = writer_for(*w, scn, "oapiWriteScenario_int")) {
    // A number cannot hold a line break, so the key alone is checked.
    if (!item || !*item || std::strpbrk(item, " \t\r\n"))
      return w->diagnose(w->context.caller(), "oapiWriteScenario_int", "a key must be one word");
    const std::string line = std::string(item) + " " + std::to_string(i);
    if (std::string problem = w->module_line_problem(item, line); !problem.empty())
      return w->diagnose(w->context.caller(), "oapiWriteScenario_int",
                         problem + "; left out of the save");
    wr->lines.push_back(line);
  }
}

double oapiGetSimTime() {
  World::Impl *w = begin("oapiGetSimTime");
  return w ? w->clock.simt : 0.0;
}

double oapiGetTimeAcceleration() {
  World::Impl *w = begin("oapiGetTimeAcceleration");
  // Without a world the factor is 1, so a module that scales by it changes nothing.
  return w ? w->clock.warp : 1.0;
}

double oapiGetPlanetCurrentRotation(OBJHANDLE hPlanet) {
  World::Impl *w = begin("oapiGetPlanetCurrentRotation", hPlanet);
  if (!w) return 0.0;
  Body *b = w->registry.body(hPlanet);
  if (!b) {
    w->diagnose(w->context.caller(), "oapiGetPlanetCurrentRotation", "unknown body handle");
    return 0.0;
  }
  return b->orientation.angle;
}

bool oapiGetEquPos(OBJHANDLE hVessel, double *longitude, double *latitude, double *radius) {
  World::Impl *w = begin("oapiGetEquPos", hVessel);
  if (!w) return false;
  Vessel *v = w->registry.vessel(hVessel);
  if (!v) {
    w->diagnose(w->context.caller(), "oapiGetEquPos", "unknown vessel handle");
    return false;
  }
  // Without a reference body there is nothing to measure from: false, no diagnostic, and the
  // outputs keep their values.
  if (!v->state().ref) return false;
  // Computed into locals because each of the three output pointers may be null.
  double lon, lat, rad;
  equatorial(*v, lon, lat, rad);
  if (longitude) *longitude = lon;
  if (latitude) *latitude = lat;
  if (radius) *radius = rad;
  return true;
}

bool oapiGetHeading(OBJHANDLE hVessel, double *heading) {
  World::Impl *w = begin("oapiGetHeading", hVessel);
  if (!w) return false;
  Vessel *v = w->registry.vessel(hVessel);
  if (!v) {
    w->diagnose(w->context.caller(), "oapiGetHeading", "unknown vessel handle");
    return false;
  }
  // As in oapiGetEquPos, a missing reference body gives a silent false.
  if (!v->state().ref) return false;
  if (heading) *heading = vk::host::heading(*v);
  return true;
}

// What the host records of a module's HUD text; the system's text functions report here
// (host/platform), with the device context that the host handed to clbkDrawHUD.
namespace vk::host {

std::uint32_t record_text_colour(void *dc, std::uint32_t colour) {
  World::Impl *w = begin("SetTextColor", colour);
  if (!w) return 0;
  HudCanvas *canvas = w->context.canvas();
  // Drawing is accepted while a canvas is set and for its own device context; any other is
  // diagnosed and changes nothing.
  if (!canvas || canvas->dc != dc) {
    w->diagnose(w->context.caller(), "SetTextColor", "unknown device context");
    return 0;
  }
  // The previous colour is returned, as SetTextColor does, so a module can put it back. The new
  // one holds for the texts that follow.
  COLORREF old = canvas->colour;
  canvas->colour = colour;
  return old;
}

bool record_text_out(void *dc, int x, int y, const char *text, int len) {
  World::Impl *w = current_impl();
  if (!w) return false;
  // The text need not end in a zero byte, so len decides how much is read. A null text or a length
  // of zero or less gives an empty string, which makes it fit to record before the checks below.
  std::string s = text && len > 0 ? std::string(text, static_cast<std::size_t>(len)) : "";
  record_caller(*w, "TextOutA", x, y, s, len);
  HudCanvas *canvas = w->context.canvas();
  if (!canvas || canvas->dc != dc) {
    w->diagnose(w->context.caller(), "TextOutA", "unknown device context");
    return false;
  }
  // Length 0 with a null text is accepted and adds an empty text; a negative length, or a positive
  // one without text, is refused.
  if (len < 0 || (len > 0 && !text)) {
    w->diagnose(w->context.caller(), "TextOutA", "invalid text length");
    return false;
  }
  // The colour is stored with each text, so a later colour change does not reach texts already
  // drawn.
  canvas->texts.push_back({x, y, s, canvas->colour});
  return true;
}

}  // namespace vk::host
