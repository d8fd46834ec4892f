// The timeline: JSON that a JSON reader accepts, HUD rows reported when they change, and an
// events file that appears whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/run/script.h"
#include "host/run/timeline.h"
#include "tests/support/test_world.h"

namespace vk::host {
namespace {

TEST(TimelineJson, StringsEscapeWhatJsonRequires) {
  struct Case {
    const char *text, *json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b", "\"a\\\"b\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\n\t\r", "\"\\n\\t\\r\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},  // UTF-8 passes through
      {"\xe2\x82\xac 5", "\"\xe2\x82\xac 5\""},
      // Each stretch that is not UTF-8 is one U+FFFD, as a browser and the replay record
      // count them: the longest start of a sequence, else one byte.
      {"caf\xe9", "\"caf\\ufffd\""},  // a Latin-1 byte
      {"\xc3", "\"\\ufffd\""},        // a sequence cut short
      {"\xe2\x82"
       "A\xf0\x9f\x98",
       "\"\\ufffdA\\ufffd\""},  // two cut short
      {"\xff\xfe", "\"\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // an encoded surrogate
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // an overlong slash
  };
  for (const Case &c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

TEST(TimelineJson, TextThatIsNotUtf8ReadsAsInTheReplayRecord) {
  // The replay record and the report are written by the JSON library, which replaces what is
  // not UTF-8 itself: the events and the timeline must show the same text.
  for (const char *text : {"caf\xe9", "\xc3",
                           "\xe2\x82"
                           "A",
                           "\xf0\x9f\x98", "\xf4\x90\x80\x80", "\xed\xa0\x80", "\xc0\xaf",
                           "\xe0\x80\xaf", "\xff\xfe\xfd", "ok\xc3\xa9\x80\xe2\x82\xac\xe2"}) {
    const nlohmann::json library = nlohmann::json::parse(
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    EXPECT_EQ(nlohmann::json::parse(json_string(text)), library) << text;
  }
}

TEST(TimelineJson, FieldsAreWrittenAsTheirKindsInTheTablesOrder) {
  // Set in another order; a text that reads as a number or as a JSON word stays a string.
  Event key = EventOf<"key">("consumed")
                  .text("released", "42")
                  .flag("consumed", true)
                  .integer("key", 37)
                  .flag("shift", false)
                  .at(0.9999999999999999, "Tavrin \"B\"");
  EXPECT_EQ(event_json(key),
            "{\"t\":1,\"type\":\"key\",\"vessel\":\"Tavrin \\\"B\\\"\",\"detail\":\"consumed\","
            "\"key\":37,\"shift\":false,\"consumed\":true,\"released\":\"42\"}");
  Event saved = EventOf<"save">("saved").text("file", "true").at(2, "");
  EXPECT_EQ(event_json(saved),
            "{\"t\":2,\"type\":\"save\",\"vessel\":\"\",\"detail\":\"saved\",\"file\":\"true\"}");
  // A number as its field's digits give it; one that is not finite, which JSON cannot say
  // bare, as a string.
  Event landed = EventOf<"landed">("landed")
                     .number("speed", std::nan(""))
                     .number("longitude", -0.5e-3)
                     .at(3, "P");
  landed.add("altitude", 1234.567890123);
  EXPECT_EQ(event_json(landed),
            "{\"t\":3,\"type\":\"landed\",\"vessel\":\"P\",\"detail\":\"landed\","
            "\"longitude\":-0.0005,\"speed\":\"nan\",\"altitude\":1234.56789}");
  std::vector<HudText> rows = {{11, 116, "Remaining dV 1.00 m/s", 0}, {11, 129, "K = \"x\"", 0}};
  EXPECT_EQ(event_json(Event(12.5, "hud", "P", ""), &rows),
            "{\"t\":12.5,\"type\":\"hud\",\"vessel\":\"P\",\"detail\":\"\",\"rows\":["
            "{\"x\":11,\"y\":116,\"text\":\"Remaining dV 1.00 m/s\"},"
            "{\"x\":11,\"y\":129,\"text\":\"K = \\\"x\\\"\"}]}");
}

TEST(EventTable, FieldsNamedAtRunTimeMustBeTheTypesOwn) {
  Event light = EventOf<"light">("light 0 on").integer("light", 0).at(0, "P");
  EXPECT_THROW(light.add("altitude", 1.0), std::logic_error);            // a light carries no state
  EXPECT_THROW(light.add("light", std::string("0")), std::logic_error);  // an integer
  Event created = EventOf<"created">("created").text("class", "C").at(0, "P");
  created.add("altitude", 2.0);
  created.add("body", std::string("Earth"));
  created.add("altitude", 3.0);  // kept as first given
  EXPECT_EQ(created.fields(), (EventFields{{"class", "C"}, {"body", "Earth"}, {"altitude", "2"}}));
  EXPECT_EQ(EventType::named("light"), std::optional<EventType>(EventType("light")));
  EXPECT_FALSE(EventType::named("lights"));
}

TEST(TimelineJson, AnyFiniteTimeIsWrittenWholeAndKeepsItsColumn) {
  for (double t : {1e12, 1e299, -1e299}) {
    SCOPED_TRACE(t);
    std::string json = event_json(Event(t, "landed", "P", "landed"));
    std::size_t at = json.find("\"t\":") + 4;
    EXPECT_EQ(std::strtod(json.c_str() + at, nullptr), t) << json;
    std::string text = event_text(Event(t, "landed", "P", "landed"));
    EXPECT_NE(text.find(".00  P "), std::string::npos) << text;
  }
}

class TimelineWorld : public test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("vk_timeline_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    world().load_scenario("fixture_flight.scn");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    WorldTest::TearDown();
  }
  static std::string read(const std::filesystem::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
};

TEST_F(TimelineWorld, HudRowsAreAnEventWhenTheyOrTheFocusChange) {
  Timeline timeline(nullptr);
  timeline.watch_hud(world());
  EXPECT_EQ(timeline.count("hud"), 0u);  // no frame flown yet
  world().step(0.1);
  timeline.watch_hud(world());
  timeline.watch_hud(world());
  EXPECT_EQ(timeline.count("hud"), 1u);  // F1's rows, once
  world().set_focus(world().vessel("F2"));
  timeline.watch_hud(world());
  EXPECT_EQ(timeline.count("hud"), 2u);  // the same rows, but another vessel's
  timeline.watch_hud(world());
  EXPECT_EQ(timeline.count("hud"), 2u);
}

TEST_F(TimelineWorld, EventsFileAppearsOnlyWhenCommitted) {
  auto file = dir / "events.jsonl";
  {
    Timeline timeline(nullptr);
    timeline.write_events(file);
    timeline.attach(world());
    timeline.watch_hud(world());
    world().press_key(world().vessel("F1"), OAPI_KEY_K);
    fresh_world().load_scenario("fixture_flight.scn");  // the timeline outlives its world
  }                                                     // a run that failed: nothing left behind
  EXPECT_TRUE(std::filesystem::is_empty(dir));

  {
    Timeline timeline(nullptr, 800, 600);
    timeline.write_events(file);
    timeline.attach(world());
    world().step(0.5);
    timeline.watch_hud(world());
    world().press_key(world().vessel("F1"), OAPI_KEY_K);
    timeline.commit();
  }
  EXPECT_EQ(read(file),
            "{\"t\":0.5,\"type\":\"hud\",\"vessel\":\"F1\",\"detail\":\"fixture\",\"rows\":["
            "{\"x\":400,\"y\":300,\"text\":\"fixture\"}]}\n"
            "{\"t\":0.5,\"type\":\"key\",\"vessel\":\"F1\",\"detail\":\"not consumed\",\"key\":37,"
            "\"down\":true,\"shift\":false,\"right_shift\":false,\"control\":false,\"consumed\":"
            "false}\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

}  // namespace
}  // namespace vk::host

namespace vk::host {
namespace {

// The flyby bus burning its translation thrusters with the focus: its dV row counts down.
class TimelineBurn : public test::WorldTest {};

TEST_F(TimelineBurn, ACountingDvRowIsShownOnceASecondAndItsLastValueAtTheEnd) {
  std::FILE *out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    Timeline timeline(out);
    timeline.attach(world());
    const Vessel &bus = world().add_vessel(
        "HK-Bus", "Hoskar/HK_Bus",
        {"STATUS Orbiting Earth", "RPOS 8000000 0 0", "RVEL 0 0 7000", "PRPLEVEL 0:1"});
    world().set_focus(bus);
    ScriptRunner runner(
        parse_script("at 1 thrust HK-Bus 11 1\nat 4.05 thrust HK-Bus 11 0\n", "burn.script"),
        [&](const Event &e) { timeline.record(e); });
    fly_script(world(), runner, 6, 0.1, [&] { timeline.watch_hud(world()); });
    timeline.finish();
    std::string last;
    for (const HudText &r : world().draw_hud(bus, 1280, 1024))
      last += (last.empty() ? "" : " | ") + r.text;
    std::rewind(out);
    std::vector<std::pair<double, std::string>> hud;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) {
      std::string line = buf;
      if (line.find(" hud ") == std::string::npos) continue;
      hud.emplace_back(std::stod(line), line.substr(line.find(" hud ") + 5));
    }
    std::fclose(out);
    // 0.1: the first rows; during the three-second burn a handful, not thirty.
    ASSERT_GE(hud.size(), 4u);
    EXPECT_LE(hud.size(), 7u);
    // The burn ends at 4.05 s: the last row, its final value, may follow the one before sooner.
    for (std::size_t i = 2; i + 1 < hud.size(); ++i)
      EXPECT_GE(hud[i].first - hud[i - 1].first, 1 - 1e-6) << hud[i].second;
    // The value the row stopped at, once the burn is over.
    EXPECT_NE(hud.back().second.find(last), std::string::npos) << hud.back().second;
    EXPECT_GT(hud.back().first, 4);
  }
}

}  // namespace
}  // namespace vk::host
