/*
 * Passes events to the registered listeners and turns changes in vessel state into events.
 * report_changes() compares each animation and exhaust stream with what the previous call stored
 * on the vessel itself, so it has to be called repeatedly, and one start or stop gives one event.
 */
#include "host/world/events.h"

#include "host/world/numbers.h"

namespace vk::host {

void EventReporter::listen(std::function<void(const Event &)> listener) {
  listeners_.push_back(std::move(listener));
}

// Listeners run at once, in the order they were added. None may call listen() from here, as
// growing the vector would invalidate the loop.
void EventReporter::dispatch(const Event &e) {
  for (auto &l : listeners_) l(e);
}

void EventReporter::warn(const Vessel *v, const std::string &file, int line,
                         const std::string &message) {
  emit(v, EventOf<"warning">(file + ":" + std::to_string(line) + ": " + message)
              .text("file", file)
              .integer("line", line)
              .text("message", message));
}

void EventReporter::report_changes(const std::vector<std::unique_ptr<Vessel>> &vessels) {
  // Without a listener the stored states are left alone too, so a listener added later gets
  // changes counted from the last report that had one.
  if (listeners_.empty()) return;
  for (const auto &vp : vessels) {
    Vessel &v = *vp;
    for (std::size_t a = 0; a < v.animations.size(); ++a) {
      Animation &anim = v.animations[a];
      // Moving means changed since the last report. For states 0, 0.2, 0.4, 0.4 the second report
      // gives a start at 0, the third nothing and the fourth a stop at 0.4.
      bool moving = anim.state != anim.reported_state;
      if (moving && !anim.reported_moving)
        emit(&v, EventOf<"animation_start">("animation " + std::to_string(a) + " moving from " +
                                            fixed(anim.reported_state, 4))
                     .integer("animation", static_cast<long long>(a))
                     .number("state", anim.reported_state));
      if (!moving && anim.reported_moving)
        emit(&v, EventOf<"animation_stop">("animation " + std::to_string(a) + " stopped at " +
                                           fixed(anim.state, 4))
                     .integer("animation", static_cast<long long>(a))
                     .number("state", anim.state));
      // Updated after both checks, because the start event reports the old state, where the motion
      // began.
      anim.reported_state = anim.state;
      anim.reported_moving = moving;
    }
    for (std::size_t s = 0; s < v.streams.size(); ++s) {
      Stream &st = v.streams[s];
      if (st.kind != Stream::Exhaust) continue;
      // A stream shows its thruster's output: none once the thruster's resource is spent.
      const Thruster &t = v.thrusters[st.thruster];
      bool flowing = t.level > 0 && v.fed(t);
      if (flowing != st.flowing)
        emit(&v, EventOf<"stream">("stream " + std::to_string(s) + (flowing ? " on" : " off"))
                     .integer("stream", static_cast<long long>(s))
                     .flag("flowing", flowing));
      st.flowing = flowing;
    }
  }
}

// The list is filled whether or not anyone listens; just the building of the event depends on a
// listener.
void Diagnostics::report(const Vessel *v, const std::string &op, const std::string &message) {
  list_.push_back({v ? v->name : std::string(), op, message});
  if (events_.listening())
    events_.emit(
        v, EventOf<"diagnostic">(op + ": " + message).text("op", op).text("message", message));
}

}  // namespace vk::host
