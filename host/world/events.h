// Events reported as they happen, to whoever listens (the vesselhost timeline), and the
// diagnostics: what the host rejected, each also reported as an event.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/base/journal.h"
#include "host/world/clock.h"
#include "host/world/event_types.h"
#include "host/world/vessel_record.h"

namespace vk::host {

class EventReporter {
 public:
  explicit EventReporter(const Clock &clock) : clock_(clock) {}
  void listen(std::function<void(const Event &)> listener);
  bool listening() const { return !listeners_.empty(); }
  // The event, now, of the vessel (none if null).
  template <EventType T>
  void emit(const Vessel *v, EventOf<T> &event) {
    if (listening()) dispatch(event.at(clock_.simt, v ? v->name : std::string()));
  }
  template <EventType T>
  void emit(const Vessel *v, EventOf<T> &&event) {
    emit(v, event);
  }
  // Something kept that looks wrong: a "warning" event naming the file and line.
  void warn(const Vessel *v, const std::string &file, int line, const std::string &message);
  // Animations that started or stopped moving, and exhaust streams switched, since the
  // vessels' last report.
  void report_changes(const std::vector<std::unique_ptr<Vessel>> &vessels);

 private:
  void dispatch(const Event &e);
  const Clock &clock_;
  std::vector<std::function<void(const Event &)>> listeners_;
};

class Diagnostics {
 public:
  explicit Diagnostics(EventReporter &events) : events_(events) {}
  void report(const Vessel *v, const std::string &op, const std::string &message);
  const std::vector<Diagnostic> &all() const { return list_; }
  void clear() { list_.clear(); }

 private:
  EventReporter &events_;
  std::vector<Diagnostic> list_;
};

}  // namespace vk::host
