// The report read from a campaign folder written as the runner writes one: what it counts,
// the footprint's shares, the failed runs' commands, the page's record and the charts.
#include "host/report/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "host/campaign/shell_words.h"
#include "host/report/report_data.h"
#include "host/report/run_results.h"

namespace vk::host::report {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Binary mode keeps the bytes as they are on disk, which the PNG check needs. A file that cannot
// be opened reads as an empty string.
std::string read(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates missing parent folders and replaces an existing file. The temporary stream closes at the
// end of its statement, so the text is on disk before the caller reads it.
void write(const fs::path &file, const std::string &text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class CampaignFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time in separate folders; whatever
    // an earlier process with the same id left there is removed first.
    base_ = fs::temp_directory_path() /
            ("vk_report_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    dir_ = base_ / "entry campaign";  // a blank in the name, as users' folders have
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // `runs` runs landing on a normal spread around (lon, lat), run 3 failed with an error
  // that holds markup, the last run pending; telemetry for the first five.
  void write_campaign(int runs, double lon = 12.5, double lat = -30) {
    // The seed is fixed, but the standard leaves the algorithm of normal_distribution to the
    // library, so the drawn figures can differ between platforms. The tests therefore check
    // counts, tolerances and fixed values, not single draws.
    std::mt19937_64 rng(11);
    std::normal_distribution<double> normal;
    std::string plan;
    for (int i = 0; i < runs; ++i) {
      const double speed = 7500 + 40 * normal(rng), angle = -5.5 + 0.2 * normal(rng);
      // Every run gets its plan line, the pending one too, which is how a run without a result can
      // still be counted. The vessel is the one parameter that is text, and it is expected neither
      // among the parameter names nor among the charts.
      plan += json{{"index", i},
                   {"seed", 1000 + i},
                   {"parameters", {{"speed", speed}, {"angle", angle}, {"vessel", "Capsule"}}}}
                  .dump() +
              "\n";
      char name[8];
      // Five digits with leading zeros, so run 3 lives in runs/00003.
      std::snprintf(name, sizeof name, "%05d", i);
      const fs::path run = dir_ / "runs" / name;
      fs::create_directories(run);
      if (i == runs - 1) continue;  // pending: no result yet
      json result = {{"index", i}, {"seed", 1000 + i}, {"attempts", 1}, {"duration", 0.5}};
      // Run 3 crashes only if it is not also the last run, so a campaign needs at least five runs
      // to hold both a failed and a pending one.
      if (i == 3) {
        result["status"] = "crashed";
        result["signal"] = "SIGSEGV";
        result["attempts"] = 2;
        // Copied into the page as it stands, this text would end the script element that holds the
        // record.
        write(run / "stderr.txt", "fault </script><b>here</b>\n");
      } else {
        result["status"] = "ok";
        result["exit_status"] = 0;
        const double a = normal(rng), b = normal(rng);
        // Longitude and latitude share the draw a, so the landing points form a slanted cloud:
        // variances 0.09 and 0.01 + 0.0025 = 0.0125, covariance 0.03.
        result["metrics"] = {{"landed.longitude", lon + 0.3 * a},
                             {"landed.latitude", lat + 0.1 * a + 0.05 * b},
                             {"landed.speed", 8 + normal(rng)}};
        // Two vessels appear but only the Capsule lands, which tells the report whose altitude to
        // follow and on which body.
        write(run / "events.jsonl", R"({"t":1.5,"type":"created","vessel":"Bus"})"
                                    "\n"
                                    R"({"t":800,"type":"landed","vessel":"Capsule","body":"Earth"})"
                                    "\n");
        if (i < 5) {
          std::string csv = "t_s,mjd_d,vessel,body,altitude_m\n";
          // The rows of both vessels alternate. The Bus stays at 99999 while the Capsule falls
          // from 120000 at second 0 to 0 at second 1000, so a track taken from the wrong vessel
          // shows in its first altitude.
          for (int s = 0; s <= 1000; ++s) {
            csv += std::to_string(s) + ",0,Bus,Earth,99999\n";
            csv +=
                std::to_string(s) + ",0,Capsule,Earth," + std::to_string(120000 - 120 * s) + "\n";
          }
          write(run / "telemetry.csv", csv);
        }
      }
      write(run / "result.json", result.dump());
    }
    write(dir_ / "plan.jsonl", plan);
  }

  fs::path base_, dir_;
};

TEST_F(CampaignFolder, TheReportCountsEveryRunAndReadsOnlyTheRunsFiles) {
  // Of 40 runs, run 39 is pending and run 3 crashed, which leaves 38 with metrics.
  write_campaign(40);
  const CampaignResults results = read_results(dir_);
  ASSERT_EQ(results.runs.size(), 40u);
  EXPECT_EQ(results.landing_body, "Earth");
  EXPECT_EQ(results.parameter_names, (std::vector<std::string>{"angle", "speed"}));
  // The command prefix ends in --run, and the report appends the index of each failed run to it.
  // The folder's blank is why its path comes out in quotes below.
  const Report r = build_report(
      results,
      host::campaign::shell_command({"vesselhost", "campaign", "rerun", dir_.string(), "--run"}));
  EXPECT_EQ(r.total, 40u);
  EXPECT_EQ(r.ok, 38u);
  EXPECT_EQ(r.pending, 1u);
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].index, 3);
  EXPECT_EQ(r.failed[0].status, "crashed");
  EXPECT_EQ(r.failed[0].detail, "signal SIGSEGV, 2 attempts");
  EXPECT_EQ(r.failed[0].command, "vesselhost campaign rerun '" + dir_.string() + "' --run 3");
  ASSERT_EQ(r.metrics.size(), 3u);
  EXPECT_EQ(r.metrics[0].summary.count, 38u);
  // The altitude followed is the landing vessel's, thinned to at most kTrackPoints points.
  ASSERT_EQ(r.tracks.size(), 4u);  // runs 0, 1, 2 and 4: run 3 crashed
  EXPECT_EQ(r.tracks[0].vessel, "Capsule");
  EXPECT_LE(r.tracks[0].t.size(), kTrackPoints);
  // Thinning must keep both ends of the flight: the last second, 1000, and the first altitude,
  // 120000.
  EXPECT_EQ(r.tracks[0].t.back(), 1000);
  EXPECT_EQ(r.tracks[0].altitude.front(), 120000);
  ASSERT_TRUE(r.footprint);
  EXPECT_EQ(r.footprint->points.size(), 38u);
  // Each ring states the share of these very points that lies inside it, counted again here, not
  // the share a normal distribution would predict.
  ASSERT_EQ(r.footprint->rings.size(), 3u);
  for (const Footprint::Ring &ring : r.footprint->rings)
    EXPECT_DOUBLE_EQ(ring.share, r.footprint->spread.share_inside(r.footprint->points, ring.k));
}

TEST_F(CampaignFolder, AFootprintAcrossTheDateLineIsOneCloud) {
  write_campaign(30, 179.9, 10);
  const Report r = build_report(read_results(dir_), "x");
  ASSERT_TRUE(r.footprint);
  // 179.9 and -180.1 are the same meridian, so the sign is dropped before comparing; 180.1 is
  // still within 0.3.
  EXPECT_NEAR(std::abs(r.footprint->spread.mean.x), 179.9, 0.3);
  // The draws have a variance near 0.09. A cloud split between +180 and -180 would have one in the
  // tens of thousands.
  EXPECT_LT(r.footprint->spread.sxx, 1.0);  // not spread over the whole globe
}

TEST_F(CampaignFolder, ThePageEmbedsTheRecordWithNoMarkupAndTheChartsArePngs) {
  write_campaign(25);
  const fs::path out = base_ / "out";
  // The template must exist before write_report is called. It and the output folder lie beside the
  // campaign folder, so TearDown removes them too.
  write(base_ / "template.html", "<title>@TITLE@</title>@RECORD@<script>@SCRIPT@</script>");
  const ReportFiles files = write_report(dir_, out, base_ / "template.html", "vesselhost");
  EXPECT_EQ(files.runs, 25u);
  EXPECT_EQ(files.failed, 1u);
  const std::string page = read(files.page);
  const std::string open = "<script type=\"application/json\" id=\"report-record\">";
  const auto start = page.find(open);
  ASSERT_NE(start, std::string::npos);
  // Searching from the record's opening tag finds the first closing tag after it. That is the
  // record's own only while the record holds no '<', which is checked next.
  const auto end = page.find("</script>", start);
  const std::string record = page.substr(start + open.size(), end - start - open.size());
  EXPECT_EQ(record.find('<'), std::string::npos);
  const json parsed = json::parse(record);
  // Parsing gives back the error text with its markup, so the escaping must be one that JSON
  // itself undoes.
  EXPECT_EQ(parsed["failed"][0]["error"], "fault </script><b>here</b>\n");
  EXPECT_NE(page.find("<title>Campaign entry campaign — report</title>"), std::string::npos);
  std::vector<std::string> names;
  for (const fs::path &chart : files.charts) {
    names.push_back(chart.filename().string());
    const std::string png = read(chart);
    // A PNG's signature, first chunk header, width and height fill 24 bytes. Stopping here also
    // keeps substr from throwing on an empty file.
    ASSERT_GT(png.size(), 24u) << chart;
    EXPECT_EQ(png.substr(1, 3), "PNG") << chart;
  }
  // One convergence chart per metric and one drawn chart per numeric parameter, with the dots of
  // metric names turned into underscores. The order is compared too.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "footprint.png", "altitude.png", "convergence-landed_latitude.png",
                       "convergence-landed_longitude.png", "convergence-landed_speed.png",
                       "drawn-angle.png", "drawn-speed.png"}));
}

TEST_F(CampaignFolder, AFolderWithoutAPlanIsRefusedByName) {
  try {
    read_results(dir_);
    FAIL() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("plan.jsonl: missing"), std::string::npos) << e.what();
  }
  write(dir_ / "plan.jsonl", "{\"index\": 0}\nnot json\n");
  try {
    read_results(dir_);
    FAIL() << "no error";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("plan.jsonl:2: not JSON"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vk::host::report
