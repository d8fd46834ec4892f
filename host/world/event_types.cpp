/*
 * Checks the event table at compile time, looks up types and fields in it at run time, and keeps
 * each event's fields in the table's order. A field's place, as position() gives it, links these
 * parts: fields_of() uses it to drop state fields a type already has, and Event::put() sorts by
 * it. Both add() overloads check name and kind against the table before they reach put(), which
 * does no checking of its own.
 */
#include "host/world/event_types.h"

#include <stdexcept>

#include "host/world/numbers.h"

namespace vk::host {

namespace {

using namespace event_table;

// What the JSON writer and the manual rely on: each name once, no field that repeats one of
// the common ones (the writer puts those first), digits and units only on numbers.
constexpr bool well_formed(std::span<const EventField> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const EventField &f = fields[i];
    if (f.name.empty() || f.doc.empty()) return false;
    if (f.kind != FieldKind::Number && (f.digits != 0 || !f.unit.empty())) return false;
    // Comparing with the earlier fields alone is enough, since each pair is met once when the
    // later one's turn comes.
    for (std::size_t j = 0; j < i; ++j)
      if (fields[j].name == f.name) return false;
    for (const EventField &c : kCommon)
      if (c.name == f.name) return false;
  }
  return true;
}

constexpr bool table_well_formed() {
  if (!well_formed(kState)) return false;
  for (std::size_t i = 0; i < std::size(kTypes); ++i) {
    if (!well_formed(kTypes[i].fields) || kTypes[i].doc.empty()) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kTypes[j].name == kTypes[i].name) return false;
  }
  // EventType stores its table index in a std::uint8_t, so a longer table would make indexes wrap
  // around.
  return std::size(kTypes) < 256;
}
static_assert(table_well_formed(), "the event table repeats a name or misplaces a unit");

int place_of(const Event &e, std::string_view name) {
  return position(e.type.info(), name);
}

}  // namespace

void event_table::no_such_event_type(const char *name) {
  throw std::logic_error(std::string("no event type \"") + name + "\"");
}
void event_table::no_such_field_of_this_event_type(const char *name) {
  throw std::logic_error(std::string("no event field \"") + name + "\"");
}
void event_table::field_of_another_kind(const char *name) {
  throw std::logic_error(std::string("event field \"") + name + "\" is of another kind");
}

std::optional<EventType> EventType::named(std::string_view name) {
  // Uses the private tagged constructor, because the one that takes a name is consteval and cannot
  // accept a run-time string.
  for (std::size_t i = 0; i < std::size(kTypes); ++i)
    if (kTypes[i].name == name) return EventType(Index{}, i);
  return std::nullopt;
}

std::span<const EventTypeInfo> event_types() {
  return kTypes;
}

std::span<const EventField> common_event_fields() {
  return kCommon;
}

std::span<const EventField> state_fields() {
  return kState;
}

std::vector<const EventField *> fields_of(EventType type) {
  const EventTypeInfo &info = type.info();
  std::vector<const EventField *> out;
  for (const EventField &f : info.fields) out.push_back(&f);
  // position() finds a type's own field first, so a state field of the same name gets a place
  // below the own count and is left out. "landed" has 6 own fields, among them body, longitude and
  // latitude, and so gains just altitude, ground_speed and inertial_speed: 9 in all.
  if (info.state)
    for (const EventField &f : kState)
      if (position(info, f.name) >= static_cast<int>(info.fields.size())) out.push_back(&f);
  return out;
}

std::vector<std::string> event_type_names() {
  std::vector<std::string> out;
  for (const EventTypeInfo &t : kTypes) out.emplace_back(t.name);
  return out;
}

std::string field_number(double value, int digits) {
  return digits == 0 ? number(value) : significant(value, digits);
}

const std::string &Event::field(std::string_view name) const {
  // Static, so that the reference returned for a missing field stays valid after the call.
  static const std::string none;
  for (const auto &[k, v] : fields_)
    if (k == name) return v;
  return none;
}

bool Event::has(std::string_view name) const {
  for (const auto &[k, v] : fields_)
    if (k == name) return true;
  return false;
}

// Keeps fields_ sorted by place whatever order the fields arrive in. In a "landed" event speed has
// place 3 and altitude 6 + 1 = 7, so a vertical_speed (4) put later goes between them. A field
// already present is overwritten.
void Event::put(int place, std::string value) {
  const EventField &f = at_position(type.info(), place);
  auto at = fields_.begin();
  while (at != fields_.end() && place_of(*this, at->first) < place) ++at;
  if (at != fields_.end() && at->first == f.name)
    at->second = std::move(value);
  else
    fields_.emplace(at, std::string(f.name), std::move(value));
}

// The kind is checked before presence, so a wrong kind throws even if the event has the field. A
// value already there is kept, and the new one is dropped.
void Event::add(std::string_view name, std::string text) {
  const int place = place_of(*this, name);
  if (place < 0 || at_position(type.info(), place).kind != FieldKind::Text)
    throw std::logic_error("a " + std::string(type.name()) + " event has no text field \"" +
                           std::string(name) + "\"");
  if (!has(name)) put(place, std::move(text));
}

void Event::add(std::string_view name, double value) {
  const int place = place_of(*this, name);
  if (place < 0 || at_position(type.info(), place).kind != FieldKind::Number)
    throw std::logic_error("a " + std::string(type.name()) + " event has no number field \"" +
                           std::string(name) + "\"");
  if (!has(name)) put(place, field_number(value, at_position(type.info(), place).digits));
}

}  // namespace vk::host
