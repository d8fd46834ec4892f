// The event types: one table of every event a run reports, its fields with their kinds and
// units and a line of doc for each. The emitting code, the timeline's --only, the JSON writer,
// `vesselhost list --events` and the manual's events page are all made from it.
//
// An event is built through EventOf<"type">, whose field setters take the field's name: a
// type or a field the table does not have, or a value of the wrong kind, fails to compile.
//
//   events.emit(v, EventOf<"light">("light 2 on").integer("light", 2).flag("active", true));
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vk::host {

// How a field's value is written in the events file: a text is always a JSON string, a number
// or an integer bare (a number that is not finite as a string), a flag as true or false; the
// HUD's rows are an array of objects with x, y and text.
enum class FieldKind : std::uint8_t { Text, Number, Integer, Flag, Rows };

struct EventField {
  std::string_view name;
  FieldKind kind;
  std::string_view unit;  // of a number: "m", "m/s", "deg", "s", "kg"; empty for none
  int digits;             // of a number: significant digits, 0 for all that read back exactly
  std::string_view doc;   // one line for the manual
};

struct EventTypeInfo {
  std::string_view name;
  std::string_view doc;                // when it happens, one line for the manual
  std::span<const EventField> fields;  // its own fields, in the order written
  bool state;  // followed by the vessel's state at the moment (state_fields()), where its own
               // fields do not already give them
};

namespace event_table {

using enum FieldKind;

// Every event begins with these, in this order (Event's members).
inline constexpr EventField kCommon[] = {
    {"t", Number, "s", 0, "simulation time, to a microsecond"},
    {"type", Text, "", 0, "the event's type, one of the table's"},
    {"vessel", Text, "", 0, "the vessel it concerns; empty for none"},
    {"detail", Text, "", 0, "what happened, in words, as the readable timeline says it"},
};

// The vessel's state at the moment of the event, as telemetry gives it.
inline constexpr EventField kState[] = {
    {"body", Text, "", 0, "the reference body"},
    {"altitude", Number, "m", 10, "above the body's mean radius"},
    {"longitude", Number, "deg", 10, "east positive"},
    {"latitude", Number, "deg", 10, "north positive"},
    {"ground_speed", Number, "m/s", 10, "relative to the turning ground"},
    {"inertial_speed", Number, "m/s", 10, "relative to the body's centre in non-turning axes"},
};

inline constexpr EventField kCreated[] = {
    {"class", Text, "", 0, "its class path"},
    {"by", Text, "", 0, "the vessel that released it, for a released craft"},
};
inline constexpr EventField kLanded[] = {
    {"body", Text, "", 0, "the body touched"},
    {"longitude", Number, "deg", 0, "of the touchdown"},
    {"latitude", Number, "deg", 0, "of the touchdown"},
    {"speed", Number, "m/s", 0, "against the ground at the touchdown"},
    {"vertical_speed", Number, "m/s", 0, "the part of it down through the surface"},
    {"horizontal_speed", Number, "m/s", 0, "the part of it along the surface"},
};
inline constexpr EventField kImpact[] = {
    {"body", Text, "", 0, "the body struck"},
    {"longitude", Number, "deg", 0, "of the touchdown"},
    {"latitude", Number, "deg", 0, "of the touchdown"},
    {"speed", Number, "m/s", 0, "against the ground at the touchdown"},
    {"vertical_speed", Number, "m/s", 0, "the part of it down through the surface"},
    {"horizontal_speed", Number, "m/s", 0, "the part of it along the surface"},
    {"limit", Number, "m/s", 0, "the fastest touchdown its class allows"},
};
inline constexpr EventField kLiftoff[] = {
    {"body", Text, "", 0, "the body left"},
};
inline constexpr EventField kMeshRemoved[] = {
    {"mesh", Integer, "", 0, "its index"},
    {"name", Text, "", 0, "its file name"},
};
inline constexpr EventField kAnimation[] = {
    {"animation", Integer, "", 0, "its index"},
    {"state", Number, "", 0, "0 to 1"},
    {"groups", Text, "", 0,
     "the mesh groups it moves, shortened: numbers dropped, at most three and a count of the "
     "rest"},
};
inline constexpr EventField kLight[] = {
    {"light", Integer, "", 0, "its index"},
    {"active", Flag, "", 0, "whether it is on"},
};
inline constexpr EventField kStream[] = {
    {"stream", Integer, "", 0, "its index"},
    {"flowing", Flag, "", 0, "whether it flows"},
};
inline constexpr EventField kKey[] = {
    {"key", Integer, "", 0, "the scan code"},
    {"down", Flag, "", 0, "pressed, not released"},
    {"shift", Flag, "", 0, "with Shift"},
    {"right_shift", Flag, "", 0, "with the right Shift"},
    {"control", Flag, "", 0, "with Control"},
    {"consumed", Flag, "", 0, "whether the module took it"},
    {"released", Text, "", 0, "the craft it released, if any"},
};
inline constexpr EventField kHud[] = {
    {"rows", Rows, "", 0, "each row with `x`, `y` and `text`"},
};
inline constexpr EventField kWarning[] = {
    {"file", Text, "", 0, "the file"},
    {"line", Integer, "", 0, "its line"},
    {"message", Text, "", 0, "what looks wrong"},
};
inline constexpr EventField kDiagnostic[] = {
    {"op", Text, "", 0, "the call"},
    {"message", Text, "", 0, "what was wrong with it"},
};
inline constexpr EventField kWarp[] = {
    {"factor", Number, "", 6, "the time acceleration"},
};
inline constexpr EventField kThrust[] = {
    {"group", Integer, "", 0, "the thruster group's type number"},
    {"level", Number, "", 6, "0 to 1"},
};
inline constexpr EventField kSave[] = {
    {"file", Text, "", 0, "as written, `%t` replaced"},
};
inline constexpr EventField kWhen[] = {
    {"file", Text, "", 0, "the script"},
    {"line", Integer, "", 0, "the action's line"},
    {"condition", Text, "", 0, "as written"},
    {"crossed", Number, "s", 0, "when it became true, interpolated between the frame boundaries"},
};
inline constexpr EventField kStop[] = {
    {"file", Text, "", 0, "the script, for its `stop`"},
    {"line", Integer, "", 0, "the `stop`'s line"},
    {"condition", Text, "", 0, "`--until`'s, as written"},
    {"crossed", Number, "s", 0, "when `--until`'s condition became true"},
};
inline constexpr EventField kTimeLimit[] = {
    {"limit", Number, "s", 0, "the time the run was given"},
};
inline constexpr EventField kRenamed[] = {
    {"requested", Text, "", 0, "the name asked for"},
};
inline constexpr EventField kInterrupted[] = {
    {"signal", Integer, "", 0, "its number"},
};
inline constexpr EventField kMaxFrames[] = {
    {"frames", Integer, "", 0, "the frames flown"},
};
inline constexpr EventField kSummary[] = {
    {"class", Text, "", 0, "its class path"},
    {"created", Number, "s", 6, "when it was created"},
    {"released_by", Text, "", 0, "the vessel that released it"},
    {"landed_t", Number, "s", 6, "its last landing's time"},
    {"landed_body", Text, "", 0, "its last landing's body"},
    {"landed_speed", Number, "m/s", 6, "its last landing's speed over the ground"},
    {"min_altitude", Number, "m", 6, "the lowest it flew"},
    {"max_altitude", Number, "m", 6, "the highest it flew"},
    {"top_speed", Number, "m/s", 6, "the fastest it flew, inertial"},
    {"propellant_used", Number, "kg", 6, "all its resources together"},
};

inline constexpr EventTypeInfo kTypes[] = {
    {"created", "a vessel is created: from the scenario, or released by another", kCreated, true},
    {"landed", "a vessel in flight touches a surface and comes to rest", kLanded, true},
    {"impact",
     "a touchdown faster than the class file's `MaxTouchdownSpeed` (10 m/s for a class that "
     "names none); the vessel comes to rest all the same",
     kImpact, true},
    {"liftoff", "a landed vessel's thrust lifts it off", kLiftoff, true},
    {"mesh_removed", "a module removes a mesh", kMeshRemoved, false},
    {"animation_start", "an animation starts moving", kAnimation, false},
    {"animation_stop", "an animation stops moving", kAnimation, false},
    {"light", "a light is switched", kLight, false},
    {"stream",
     "a particle stream starts or stops (its thruster's level, and propellant to feed it)", kStream,
     false},
    {"key", "a key is pressed for a vessel", kKey, false},
    {"hud", "the focus vessel's HUD rows change (drawn at `--hud`, 1280x1024)", kHud, false},
    {"warning", "something kept that looks wrong (see [scenarios](scenario-format.md#warnings))",
     kWarning, false},
    {"diagnostic",
     "the host refused a call of a module (an index that does not exist, a value out of "
     "range); it is clamped and the run goes on",
     kDiagnostic, false},
    {"warp", "a script's time acceleration", kWarp, false},
    {"focus", "a script's focus change", {}, false},
    {"thrust", "a script's thruster-group level", kThrust, false},
    {"save", "a script's save", kSave, false},
    {"when", "a script's `when` condition holds; its action follows", kWhen, false},
    {"stop",
     "a script's `stop`, or `--until`'s condition holds: the run ends here, its outputs "
     "written",
     kStop, false},
    {"time_limit",
     "`--time-limit` ended a run whose `--until` condition never held; the outputs are "
     "written as of then, exit status 1",
     kTimeLimit, false},
    {"renamed",
     "a craft is released under a name a vessel or a body has already, and takes the first "
     "free `NAME-2`, `NAME-3`, ...",
     kRenamed, false},
    {"interrupted",
     "SIGINT, SIGTERM or SIGHUP stopped the run at the end of a frame; the outputs are "
     "written as of it",
     kInterrupted, false},
    {"max_frames", "the run stopped at `--max-frames`; the outputs are written as of that frame",
     kMaxFrames, false},
    {"summary", "the end of the run, one per vessel", kSummary, false},
};

// Not constexpr: a compile-time check that reaches one fails, and the compiler's error names it.
void no_such_event_type(const char *name);
void no_such_field_of_this_event_type(const char *name);
void field_of_another_kind(const char *name);

// The place of a field in a type's order: its own fields first, then the state fields it
// does not have itself; -1 for none.
constexpr int position(const EventTypeInfo &type, std::string_view name) {
  for (std::size_t i = 0; i < type.fields.size(); ++i)
    if (type.fields[i].name == name) return static_cast<int>(i);
  if (!type.state) return -1;
  for (std::size_t i = 0; i < std::size(kState); ++i)
    if (kState[i].name == name) return static_cast<int>(type.fields.size() + i);
  return -1;
}

constexpr const EventField &at_position(const EventTypeInfo &type, int place) {
  const auto p = static_cast<std::size_t>(place);
  return p < type.fields.size() ? type.fields[p] : kState[p - type.fields.size()];
}

// The most places a type has: the size of EventOf's slots.
inline constexpr std::size_t kMostPlaces = [] {
  std::size_t most = 0;
  for (const EventTypeInfo &t : kTypes)
    most = std::max(most, t.fields.size() + (t.state ? std::size(kState) : 0));
  return most;
}();

}  // namespace event_table

// An event type: a name of the table, checked when the program is compiled (a literal) or
// looked up when it runs (named()).
struct EventType {
  consteval EventType(const char *name) : index(find(name)) {}
  // The type of that name, nullopt for none.
  static std::optional<EventType> named(std::string_view name);

  constexpr const EventTypeInfo &info() const { return event_table::kTypes[index]; }
  constexpr std::string_view name() const { return info().name; }
  friend constexpr bool operator==(EventType, EventType) = default;

  // The type's place in the table; public, so that a type can be a template argument.
  std::uint8_t index;

 private:
  struct Index {};
  constexpr EventType(Index, std::size_t i) : index(static_cast<std::uint8_t>(i)) {}
  static consteval std::uint8_t find(const char *name) {
    for (std::size_t i = 0; i < std::size(event_table::kTypes); ++i)
      if (event_table::kTypes[i].name == name) return static_cast<std::uint8_t>(i);
    event_table::no_such_event_type(name);
    return 0;
  }
};

// Every type, in the table's order.
std::span<const EventTypeInfo> event_types();
std::span<const EventField> common_event_fields();
std::span<const EventField> state_fields();
// Every field an event of the type may carry, in the order written: its own, then the state.
std::vector<const EventField *> fields_of(EventType type);
// Their names, for --only and its suggestions.
std::vector<std::string> event_type_names();

// A number as a field of that many significant digits writes it (0: as many as read back).
std::string field_number(double value, int digits);

using EventFields = std::vector<std::pair<std::string, std::string>>;

// Something that happened: when, of which type, to which vessel (may be empty), in words, and
// the type's fields as text in the table's order (numbers as their field writes them, flags
// "true" or "false").
class Event {
 public:
  Event(double t, EventType type, std::string vessel, std::string detail)
      : t(t), type(type), vessel(std::move(vessel)), detail(std::move(detail)) {}

  double t;
  EventType type;
  std::string vessel;
  std::string detail;

  const EventFields &fields() const { return fields_; }
  // The value of a field, or empty when the event does not carry it.
  const std::string &field(std::string_view name) const;
  bool has(std::string_view name) const;

  // Adds a field where the type is known only at run time, unless the event has it already;
  // a field its type does not have is a logic_error.
  void add(std::string_view name, std::string text);
  void add(std::string_view name, double number);

 private:
  template <EventType>
  friend class EventOf;
  void put(int place, std::string value);
  EventFields fields_;
};

// A field of type T and kind K, named by a literal: checked when the program is compiled.
template <EventType T, FieldKind K>
struct FieldOf {
  consteval FieldOf(const char *name) : place(event_table::position(T.info(), name)) {
    if (place < 0)
      event_table::no_such_field_of_this_event_type(name);
    else if (event_table::at_position(T.info(), place).kind != K)
      event_table::field_of_another_kind(name);
  }
  int place;
};

// An event of type T being made: its text and fields, then at() when and to whom.
template <EventType T>
class EventOf {
 public:
  explicit EventOf(std::string detail) : detail_(std::move(detail)) {}

  EventOf &text(FieldOf<T, FieldKind::Text> f, std::string value) {
    return set(f.place, std::move(value));
  }
  EventOf &number(FieldOf<T, FieldKind::Number> f, double value) {
    return set(f.place, field_number(value, event_table::at_position(T.info(), f.place).digits));
  }
  EventOf &integer(FieldOf<T, FieldKind::Integer> f, long long value) {
    return set(f.place, std::to_string(value));
  }
  EventOf &flag(FieldOf<T, FieldKind::Flag> f, bool value) {
    return set(f.place, value ? "true" : "false");
  }

  // The event (once: the fields move into it).
  Event at(double t, std::string vessel) {
    Event e(t, T, std::move(vessel), std::move(detail_));
    for (std::size_t p = 0; p < values_.size(); ++p)
      if (values_[p]) e.put(static_cast<int>(p), std::move(*values_[p]));
    return e;
  }

 private:
  EventOf &set(int place, std::string value) {
    values_[static_cast<std::size_t>(place)] = std::move(value);
    return *this;
  }
  std::string detail_;
  std::array<std::optional<std::string>, event_table::kMostPlaces> values_;
};

}  // namespace vk::host
