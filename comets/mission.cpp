// The comet demo mission: each jets vessel stands on its nucleus facing the Sun, and its
// jets flow below a time acceleration of 100.1 and stop above it.
#include <cmath>
#include <string>
#include <vector>

#include "comets/indices.h"
#include "host/physics/geometry.h"
#include "host/run/mission.h"
#include "host/run/mission_measures.h"
#include "host/run/text_format.h"

namespace vk::comets {
namespace {

using namespace vk::host;

// The jets stand on their nuclei facing the Sun and flow below a time acceleration of 100.1.
class CometsMission : public Mission {
 public:
  void observe(World &world) override {
    // The streams show the frame just flown, which ran at the time acceleration in force
    // before this boundary's actions.
    for (Jets &j : jets_) {
      const Vessel *v = world.find_vessel(j.name);
      if (!v || frame_warp_ <= 0) continue;
      bool flowing = stream_on(*v, kPlusYStream) && stream_on(*v, kMinusYStream);
      bool expected = frame_warp_ < 100.1;
      (flowing ? j.on_at : j.off_at).push_back(frame_warp_);
      if (flowing != expected) ++j.wrong;
      ++j.frames;
    }
    frame_warp_ = world.time_acceleration();
  }

  Report report(World &world) override {
    Report r;
    Body *sun = world.find_body("Sun");
    for (Jets &j : jets_) {
      const Vessel *v = world.find_vessel(j.name);
      if (!v || !sun || !v->state().ref) {
        r.check(false, j.name + " or its nucleus is missing");
        continue;
      }
      VECTOR3 nucleus = v->state().ref->pos;
      double off = angle_between(v->global_pos() - nucleus, sun->pos - nucleus);
      r.check(v->state().landed && off < 0.5,
              format("%s: %s on %s, %.3f deg from the point facing the Sun", j.name.c_str(),
                     v->state().landed ? "standing" : "NOT standing", v->state().ref->name.c_str(),
                     off));
      r.check(j.wrong == 0 && !j.on_at.empty() && !j.off_at.empty(),
              format("%s: jets on at time acceleration %s, off at %s (%d of %d frames otherwise)",
                     j.name.c_str(), factors(j.on_at).c_str(), factors(j.off_at).c_str(), j.wrong,
                     j.frames));
    }
    return r;
  }

 private:
  static std::string factors(std::vector<double> seen) {
    std::vector<double> distinct;
    for (double f : seen) {
      bool known = false;
      for (double d : distinct) known = known || d == f;
      if (!known) distinct.push_back(f);
    }
    if (distinct.empty()) return "none";
    std::string out;
    for (double f : distinct) out += (out.empty() ? "" : ", ") + format("%g", f);
    return out;
  }
  struct Jets {
    explicit Jets(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<double> on_at, off_at;
    int wrong = 0, frames = 0;
  };
  std::vector<Jets> jets_ = {Jets("Jets-A"), Jets("Jets-B")};
  double frame_warp_ = 0;
};

const MissionRegistration kRegistration{{
    .order = 6,
    .title = "Comet nuclei",
    .name = "comets",
    .make = make_mission<CometsMission>,
    .goals = {"Jets-B: standing on Kerrin-B"},
    .events =
        {"{\"t\":0.1,\"type\":\"stream\",\"vessel\":\"Jets-A\",\"detail\":\"stream 0 on\"",
         "{\"t\":1020.01,\"type\":\"stream\",\"vessel\":\"Jets-B\",\"detail\":\"stream 1 off\"",
         "{\"t\":60000.1,\"type\":\"stream\",\"vessel\":\"Jets-A\",\"detail\":\"stream 1 on\""},
    .saved = {{"Jets-A", "STATUS Landed Kerrin-A"},
              {"Jets-B", "STATUS Landed Kerrin-B"},
              {"Jets-B", "PRPLEVEL 0:1"}},
}};

}  // namespace
}  // namespace vk::comets
