// Telemetry and the run's summary, through the vesselhost command: the columns hold the
// physical quantities they name, the file is whole or absent, and every run ends with a
// summary per vessel.
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "frame/angles.h"
#include "tests/missions/command.h"

namespace vk::test {
namespace {

// A plain rocket standing on the Earth at 30 deg N, fired at 2 s.
constexpr const char *kPadScenario = R"(BEGIN_ENVIRONMENT
  System Sol
  Date MJD 51544.5
END_ENVIRONMENT
BEGIN_SHIPS
Rocket:Rocket/plain_rocket
  STATUS Landed Earth
  POS 20 30
  HEADING 0
  PRPLEVEL 0:1
END
END_SHIPS
)";

struct Row {
  std::map<std::string, std::string> cells;
  double operator[](const std::string &column) const { return std::stod(cells.at(column)); }
  std::string text(const std::string &column) const { return cells.at(column); }
};

std::vector<Row> parse_csv(const std::string &csv) {
  std::vector<std::string> all = lines(csv);
  std::vector<std::string> header;
  std::istringstream h(all.at(0));
  for (std::string c; std::getline(h, c, ',');) header.push_back(c);
  std::vector<Row> rows;
  for (std::size_t i = 1; i < all.size(); ++i) {
    std::istringstream in(all[i]);
    Row r;
    std::size_t k = 0;
    for (std::string c; std::getline(in, c, ',');) r.cells[header.at(k++)] = c;
    EXPECT_EQ(k, header.size()) << all[i];
    rows.push_back(r);
  }
  return rows;
}

class Telemetry : public Command {};

TEST_F(Telemetry, ColumnsHoldTheRocketsStateOnThePadAndInItsClimb) {
  write("pad.scn", kPadScenario);
  write("fire.script", "at 2 thrust Rocket main 1\n");
  Result r = vesselhost("run " + path("pad.scn") + " --script " + path("fire.script") +
                        " --until 4 --telemetry " + path("t.csv"));
  ASSERT_EQ(r.status, 0) << r.output;
  std::string csv = read("t.csv");
  EXPECT_EQ(lines(csv).at(0),
            "t_s,mjd_d,vessel,body,altitude_m,longitude_deg,latitude_deg,ground_speed_m_s,"
            "inertial_speed_m_s,vertical_speed_m_s,dynamic_pressure_Pa,mass_kg,propellant_kg,"
            "status,main_level");
  std::vector<Row> rows = parse_csv(csv);
  ASSERT_EQ(rows.size(), 5u) << csv;  // t = 0, 1, 2, 3, 4
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NEAR(rows[i]["t_s"], static_cast<double>(i), 1e-6);
    EXPECT_NEAR(rows[i]["mjd_d"], 51544.5 + static_cast<double>(i) / 86400, 1e-8);
    EXPECT_EQ(rows[i].text("vessel"), "Rocket");
    EXPECT_EQ(rows[i].text("body"), "Earth");
    EXPECT_NEAR(rows[i]["mass_kg"], 25000 + rows[i]["propellant_kg"], 1e-3);
  }
  // On the pad: at its centre-of-gravity elevation, still against the ground, carried east by
  // the Earth's turning.
  const double surface = 2 * kPi * (6371000 + 15) * std::cos(30 * kPi / 180) / 86164.0905;
  for (int i : {0, 1}) {
    EXPECT_EQ(rows[i].text("status"), "landed");
    EXPECT_NEAR(rows[i]["altitude_m"], 15, 1e-3);
    EXPECT_NEAR(rows[i]["longitude_deg"], 20, 1e-6);
    EXPECT_NEAR(rows[i]["latitude_deg"], 30, 1e-6);
    EXPECT_NEAR(rows[i]["ground_speed_m_s"], 0, 1e-6);
    EXPECT_NEAR(rows[i]["inertial_speed_m_s"], surface, 1e-3);
    EXPECT_EQ(rows[i]["main_level"], 0);
    EXPECT_EQ(rows[i]["propellant_kg"], 120000);
  }
  // Fired: 2.4 MN at 3100 m/s burn 774 kg a second; thrust beats the weight and it climbs.
  EXPECT_EQ(rows[3]["main_level"], 1);
  EXPECT_NEAR(rows[3]["propellant_kg"] - rows[4]["propellant_kg"], 2.4e6 / 3100, 0.5);
  EXPECT_EQ(rows[4].text("status"), "flying");
  EXPECT_GT(rows[4]["vertical_speed_m_s"], 1);
  EXPECT_GT(rows[4]["altitude_m"], 15);
  double v = rows[4]["ground_speed_m_s"];
  EXPECT_NEAR(rows[4]["dynamic_pressure_Pa"], 0.5 * 1.225 * v * v, 0.01 * 0.5 * 1.225 * v * v);
}

TEST_F(Telemetry, NamedVesselsOnlyAndStandardOutputWithTheTimelineOnStandardError) {
  Result r = vesselhost(
      "run fixture_flight.scn --until 2 --every 0.5 --telemetry - --vessel F2 --no-progress");
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<Row> rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 5u) << r.out;
  for (const Row &row : rows) EXPECT_EQ(row.text("vessel"), "F2");
  EXPECT_TRUE(has(lines(r.err), "F1             created")) << r.err;
}

TEST_F(Telemetry, ChosenColumnsInTheirOrderGroupsExpandedUnitsInTheHeader) {
  Result r = vesselhost(
      "run fixture_flight.scn --until 1 --telemetry - --vessel F1 --no-progress --columns "
      "altitude,load_factor,attitude --columns mechanisms,anim_flap,altitude");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(lines(r.out).at(0),
            "t_s,vessel,altitude_m,load_factor_g,pitch_deg,bank_deg,heading_deg,quat_w,quat_x,"
            "quat_y,quat_z,rate_x_deg_s,rate_y_deg_s,rate_z_deg_s,anim_0,anim_flap");
  std::vector<Row> rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  for (const Row &row : rows) {
    EXPECT_NEAR(row["altitude_m"], 7000000 - 6371000, 1000);
    EXPECT_EQ(row["load_factor_g"], 0);           // in orbit, its engine off
    EXPECT_NEAR(row["rate_y_deg_s"], 1.5, 1e-9);  // VROT 0 1.5 0, kept in empty space
    EXPECT_EQ(row["anim_0"], row["anim_flap"]);   // its one animation moves the flap
  }
}

TEST_F(Telemetry, EveryZeroTakesARowAtEveryFrameBoundary) {
  Result r = vesselhost(
      "run fixture_flight.scn --until 2 --dt 0.1 --every 0 --telemetry - --vessel F2 "
      "--no-progress --columns t");
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<Row> rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 21u) << r.out;  // 20 frames: the boundary before each, and the last
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_NEAR(rows[i]["t_s"], 0.1 * static_cast<double>(i), 1e-9);
}

TEST_F(Telemetry, TheColumnsAreTheListOfTheManualInItsOrder) {
  // `list --columns` is what the manual's table is made of (the manual check holds them
  // together); every quantity of it is a column of "all", in its order, but for the patterns
  // that name an animation (one column per animation the vessel has) or a body (none in "all").
  Result list = vesselhost("list --columns --json");
  ASSERT_EQ(list.status, 0) << list.output;
  std::string listed;
  const nlohmann::json table = nlohmann::json::parse(list.out);
  for (const nlohmann::json &q : table["quantities"]) {
    std::string column = q["column"];
    if (column.compare(0, 5, "anim_") != 0 && column.compare(0, 4, "dir_") != 0)
      listed += (listed.empty() ? "" : ",") + column;
  }
  Result r =
      vesselhost("run fixture_flight.scn --until 1 --telemetry - --no-progress --columns all");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(lines(r.out).at(0), listed + ",anim_0");  // the fixture has one animation
  EXPECT_EQ(parse_csv(r.out).size(), 4u);             // every row as wide as the header
}

TEST_F(Telemetry, AnUnknownColumnIsAUsageErrorNamingItAndTheValidOnes) {
  Result r = vesselhost(
      "run fixture_flight.scn --telemetry - --columns altitude,load_factr --no-progress");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.err.find("--columns: unknown column \"load_factr\" (valid: load_factor"),
            std::string::npos)
      << r.err;
}

TEST_F(Telemetry, CsvSafeWritesANameThatASpreadsheetWouldRunAsTextAndNumbersAsNumbers) {
  // Landed west of Greenwich: a negative longitude, which stays a number.
  std::string ships;
  const std::vector<std::string> names = {"=1+1", "+A", "-B", "@SUM(A1)", "Plain", "a=b"};
  for (const std::string &name : names)
    ships += name +
             ":Rocket/plain_rocket\n  STATUS Landed Earth\n  POS -20 30\n  HEADING 0\n"
             "  PRPLEVEL 0:1\nEND\n";
  write("pads.scn",
        "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51544.5\nEND_ENVIRONMENT\n"
        "BEGIN_SHIPS\n" +
            ships + "END_SHIPS\n");
  const std::string run = "run " + path("pads.scn") + " --until 1 --every 10 --columns " +
                          "vessel,body,longitude --telemetry " + path("t.csv");
  for (bool safe : {false, true}) {
    SCOPED_TRACE(safe ? "--csv-safe" : "as they are");
    Result r = vesselhost(run + (safe ? " --csv-safe" : ""));
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> written;
    for (const Row &row : parse_csv(read("t.csv"))) {
      if (row.text("t_s") != "0") continue;
      written.push_back(row.text("vessel"));
      EXPECT_EQ(row.text("body"), "Earth");
      EXPECT_NEAR(row["longitude_deg"], -20, 1e-9);
      EXPECT_EQ(row.text("longitude_deg").front(), '-');
    }
    const std::vector<std::string> as_text = {"'=1+1", "'+A", "'-B", "'@SUM(A1)", "Plain", "a=b"};
    EXPECT_EQ(written, safe ? as_text : names);
  }
}

TEST_F(Telemetry, AFailedRunLeavesNoTelemetryFile) {
  write("s.script", "at 1 key Nobody K\n");
  Result r = vesselhost("run fixture_flight.scn --script " + path("s.script") + " --telemetry " +
                        path("t.csv"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(files(), std::vector<std::string>{"s.script"});
}

TEST_F(Telemetry, EveryRunEndsWithASummaryPerVesselReleasedOnesToo) {
  Result r = vesselhost("run Demo/impactor.scn --script Demo/impactor.script --quiet --events " +
                        path("e.jsonl") + " --save " + path("end.scn"));
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> shown = lines(r.out);
  ASSERT_EQ(shown.size(), 2u) << r.out;  // --quiet: the summary only
  EXPECT_TRUE(has({shown[0]}, "HK-Bus         summary         (Hoskar/HK_Bus) from the scenario"));
  EXPECT_TRUE(has({shown[1]},
                  "(Hoskar/HK_Impactor) released by HK-Bus at 5.0 s; struck "
                  "Kerrin-B at 339.8 s"))
      << shown[1];
  // The events file keeps everything: the release with the craft's state, and the summary.
  bool created = false, summary = false;
  for (const std::string &line : lines(read("e.jsonl"))) {
    nlohmann::json e = nlohmann::json::parse(line);
    if (e["type"] == "created" && e["vessel"] == "HK-Impactor") {
      created = true;
      EXPECT_EQ(e["class"], "Hoskar/HK_Impactor");
      EXPECT_EQ(e["by"], "HK-Bus");
      EXPECT_EQ(e["body"], "Kerrin-B");
      EXPECT_NEAR(e["altitude"].get<double>(), 3347.8e3, 100);
      EXPECT_NEAR(e["inertial_speed"].get<double>(), 10000.3, 1);  // the bus's and 0.3 m/s
    }
    if (e["type"] == "key" && e["t"] == 5) {
      EXPECT_EQ(e["released"], "HK-Impactor");
    }
    if (e["type"] == "summary" && e["vessel"] == "HK-Impactor") {
      summary = true;
      EXPECT_EQ(e["released_by"], "HK-Bus");
      EXPECT_EQ(e["landed_body"], "Kerrin-B");
    }
  }
  EXPECT_TRUE(created && summary);
  // One form of a class everywhere: the saved file names the released craft as the event did.
  EXPECT_TRUE(has(lines(read("end.scn")), "HK-Impactor:Hoskar/HK_Impactor"));
}

}  // namespace
}  // namespace vk::test
