// `vesselhost list` and `vesselhost describe CLASS`.
#include <cstdio>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/describe.h"
#include "host/world/event_types.h"
#include "host/world/flight_data.h"

namespace vk::host {

namespace {

// Text and JSON come from the same Json value, so both forms show one set of data. The value is
// built while the arguments are evaluated, so an exception there leaves stdout untouched. The dump
// carries no final newline and gets one here; a text function has to end its own last line.
int print(const Json &json, bool as_json, std::string (*text)(const Json &)) {
  std::string out = as_json ? json.dump(2) + "\n" : text(json);
  std::fputs(out.c_str(), stdout);
  return 0;
}

// The flight data's quantities, which telemetry columns and script conditions name.
Json quantities_json() {
  Json out = Json::array();
  for (const QuantityInfo &q : quantities())
    out.push_back({{"name", q.name},
                   {"column", column_name(q.name, q.unit)},
                   {"unit", q.unit},
                   {"group", group_name(q.group)},
                   {"default", q.default_column},
                   {"doc", q.doc}});
  // The three entries from here on are name patterns, with N, NAME and BODY standing for the
  // variable part, so they are appended by hand after the fixed quantities. Each needs the same
  // keys as the rows above, because quantities_text reads column, group, default and doc from
  // every row, and a const Json must not be indexed with an absent key.
  out.push_back({{"name", "anim_N"},
                 {"column", "anim_N"},
                 {"unit", ""},
                 {"group", group_name(kMechanismsGroup)},
                 {"default", false},
                 {"doc", "state of the vessel's animation of index N, 0 to 1"}});
  out.push_back({{"name", "anim_NAME"},
                 {"column", "anim_NAME"},
                 {"unit", ""},
                 {"group", group_name(kMechanismsGroup)},
                 {"default", false},
                 {"doc",
                  "state of the vessel's animation of that name: the first stem of its mesh "
                  "groups' names that no earlier animation took, as `describe` lists them"}});
  out.push_back({{"name", "dir_BODY_x"},
                 {"column", "dir_BODY_x"},
                 {"unit", ""},
                 {"group", group_name(kAttitudeGroup)},
                 {"default", false},
                 {"doc",
                  "the body's direction seen from the vessel: the unit vector toward its centre "
                  "along the vessel's x axis (dir_BODY_y, dir_BODY_z: its y and z axes)"}});
  return {{"quantities", out}};
}

std::string quantities_text(const Json &json) {
  // The header's spacing follows the row format below: 28, 10 and 8 characters, each with one
  // space after it.
  std::string out = "column                       group      default  meaning\n";
  for (const Json &q : json["quantities"]) {
    // The three padded columns take 49 characters. The widths are minimums, so a column name of 30
    // characters is kept and shifts the rest of its row right by two; snprintf bounds the whole to
    // the buffer. The doc has no length limit and is therefore appended as a string.
    char head[96];
    std::snprintf(head, sizeof head, "%-28s %-10s %-8s ", q["column"].get<std::string>().c_str(),
                  q["group"].get<std::string>().c_str(), q["default"].get<bool>() ? "yes" : "");
    out += head + q["doc"].get<std::string>() + "\n";
  }
  return out;
}

// With no default case, a compiler that checks switches can point out a kind added to the enum but
// not named here. The view refers to a literal, so it stays valid after the return.
std::string_view kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::Text:
      return "text";
    case FieldKind::Number:
      return "number";
    case FieldKind::Integer:
      return "integer";
    case FieldKind::Flag:
      return "flag";
    case FieldKind::Rows:
      return "rows";
  }
  return "";
}

// The caller decides the state mark, since the same field description serves for an event's own
// fields and for the vessel's state.
Json field_json(const EventField &f, bool state) {
  return {{"name", f.name},
          {"kind", kind_name(f.kind)},
          {"unit", f.unit},
          {"state", state},
          {"doc", f.doc}};
}

// The table of event types: every event's fields in the order the events file writes them,
// those of the vessel's state marked.
Json events_json() {
  Json common = Json::array(), state = Json::array(), types = Json::array();
  for (const EventField &f : common_event_fields()) common.push_back(field_json(f, false));
  for (const EventField &f : state_fields()) state.push_back(field_json(f, true));
  for (const EventTypeInfo &t : event_types()) {
    // Its own fields, then those of the state it does not give itself.
    Json fields = Json::array();
    // The name comes from the table being walked, which is why the lookup result is dereferenced
    // without a test.
    const std::vector<const EventField *> all = fields_of(*EventType::named(t.name));
    // The position alone tells the two sorts apart: with 2 own fields in a list of 5, indexes 0
    // and 1 get state false and 2 to 4 get true. This holds only while fields_of puts the type's
    // own fields first.
    for (std::size_t i = 0; i < all.size(); ++i)
      fields.push_back(field_json(*all[i], i >= t.fields.size()));
    types.push_back({{"name", t.name}, {"doc", t.doc}, {"fields", fields}});
  }
  return {{"common", common}, {"state", state}, {"types", types}};
}

// Prints only the types; the common and state lists, the docs and the state marks appear in the
// JSON form alone.
std::string events_text(const Json &json) {
  std::string out = "type             fields (after t, type, vessel and detail)\n";
  for (const Json &t : json["types"]) {
    std::string fields;
    for (const Json &f : t["fields"]) {
      // The separator goes before each field but the first, so no trailing comma has to be
      // removed. A field a in m followed by a unitless b gives "a (m), b".
      fields += (fields.empty() ? "" : ", ") + f["name"].get<std::string>();
      if (!f["unit"].get<std::string>().empty())
        fields += " (" + f["unit"].get<std::string>() + ")";
    }
    char head[64];
    std::snprintf(head, sizeof head, "%-16s ", t["name"].get<std::string>().c_str());
    out += head + (fields.empty() ? std::string("none") : fields) + "\n";
  }
  return out;
}

}  // namespace

// CLI11 keeps references to the flag variables and writes them during parsing, after this function
// has returned. They therefore live on the heap, and the callback's copies of the shared pointers
// keep them alive. The callback holds cl by reference, so cl must outlive the app.
static void add_list_command(CLI::App &app, CommandLine &cl) {
  auto json = std::make_shared<bool>(false);
  auto columns = std::make_shared<bool>(false);
  auto events = std::make_shared<bool>(false);
  CLI::App *list = app.add_subcommand(
      "list", "List the vessel classes, bodies and scenarios\nof the installation");
  list->footer(
      "Each class is given by the path a scenario's \"NAME:CLASS\" line takes, with its\n"
      "module's name, ModuleDate and version (the module is loaded to ask), or as\n"
      "module-less. Bodies come from Config/Sol.cfg; scenarios from Scenarios/.\n"
      "With --columns: the quantities of the flight data, which telemetry columns\n"
      "(run --columns) name, with their header, group and unit (docs/telemetry.md).\n"
      "With --events: the event types of a run's timeline and events file, with their\n"
      "fields in the order written and their units (docs/events.md).");
  list->add_flag("--json", *json, "Print JSON instead of text");
  CLI::Option *columns_flag =
      list->add_flag("--columns", *columns, "List the telemetry columns instead");
  // Giving both --events and --columns is a parse error, so the order of the tests in the callback
  // does not matter. --json combines with either.
  list->add_flag("--events", *events, "List the event types instead")->excludes(columns_flag);
  // World options are read inside the callback because they are settled only once parsing is done;
  // the two table listings do not use them.
  on_parsed(*list, cl, [&cl, json, columns, events] {
    if (*columns) return print(quantities_json(), *json, quantities_text);
    if (*events) return print(events_json(), *json, events_text);
    return print(list_installation(cl.world_options()), *json, list_text);
  });
}

static void add_describe_command(CLI::App &app, CommandLine &cl) {
  struct Options {
    std::string class_name;
    bool json = false;
  };
  // Shared for the same reason as the flags of the list command: parsing fills it and the callback
  // reads it later.
  auto o = std::make_shared<Options>();
  CLI::App *describe =
      app.add_subcommand("describe", "Say what a vessel class hands the host, found\nby flying it");
  describe->footer(
      "Creates a vessel of the class in a scratch world (no motion), flies one frame and\n"
      "prints what its module handed over: mass, size, meshes, propellant resources,\n"
      "thruster groups, animations named by the mesh groups they move, lights, streams,\n"
      "the scenario lines it writes and its HUD rows. Then every letter and digit key is\n"
      "pressed with and without Shift, each in a fresh vessel: the keys it consumes, what\n"
      "each sets moving within two frames, and the craft it releases under which name.\n"
      "Exit status: 0, 1 for an unknown class (the valid ones listed, nearest first).");
  describe->add_option("CLASS", o->class_name, "Class path, as \"vesselhost list\" shows it")
      ->required();
  describe->add_flag("--json", o->json, "Print JSON instead of text");
  // For an unknown class describe_class throws before print is entered, so no partial output
  // appears.
  on_parsed(*describe, cl, [&cl, o] {
    return print(describe_class(cl.world_options(), o->class_name), o->json, describe_text);
  });
}

// Constructing these constants passes the two functions on; nothing else here refers to them, so
// removing a constant drops its subcommand.
const CommandRegistration kListCommand{30, add_list_command};
const CommandRegistration kDescribeCommand{40, add_describe_command};

}  // namespace vk::host
