// Campaigns flown through a real single-node Slurm cluster (scripts/slurm-cluster.sh, started
// by the test set-up with a MaxArraySize of 4): the same results table as flown locally, the
// array within the cluster's limit, sbatch's options passed through and its refusals shown,
// and a failing run reported and flown again through Slurm.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/missions/campaign_fixture.h"

namespace vk::test {
namespace {

using Json = nlohmann::json;

// The capsule's entry dispersed, its altitude kept.
const std::string kCapsuleCampaign = capsule_campaign(20, 5, "telemetry = 10\n");

class SlurmCampaign : public CampaignCommand {
 protected:
  // vesselhost inside the cluster's network namespace, SLURM_CONF set to the cluster's.
  Result on_cluster(const std::string &args) const {
    host::platform::ProcessSpec spec;
    spec.program = "/bin/bash";
    spec.arguments = {VK_SLURM_SCRIPT, "exec", VK_SLURM_CLUSTER, cli()};
    for (const std::string &w : words(args)) spec.arguments.push_back(w);
    spec.environment = {
        {"VK_ROOT", std::string(VK_ROOT) + host::platform::path_list_separator + VK_FIXTURE_ROOT}};
    spec.time_limit = 240;
    const host::platform::ProcessEnd end = host::platform::run_process(spec);
    EXPECT_TRUE(end.started) << end.error;
    return {end.exited ? end.exit_code : -1, end.out + end.err, end.out, end.err, 0, {}};
  }
};

TEST_F(SlurmCampaign, FlownThroughSlurmTheTableIsTheOneFlownLocally) {
  write("capsule.toml", kCapsuleCampaign);
  Result local = vesselhost("campaign run " + path("capsule.toml") + " --output " + path("local") +
                            " --workers 4");
  ASSERT_EQ(local.status, 0) << local.output;
  Result slurm = on_cluster("campaign run " + path("capsule.toml") + " --output '" +
                            path("on slurm") + "' --backend slurm --wait --time 10");
  ASSERT_EQ(slurm.status, 0) << slurm.output;
  EXPECT_EQ(read("on slurm/summary.csv"), read("local/summary.csv"));
  EXPECT_EQ(lines(read("local/summary.csv")).size(), 21u);
  // 20 runs, but the cluster takes arrays of at most 4 tasks: 4 shards of 5 runs.
  EXPECT_EQ(lines(read("on slurm/slurm/1/shards.txt")),
            (std::vector<std::string>{"0-4", "5-9", "10-14", "15-19"}));
  // The tasks wrote only their runs' folders: no manifest, which is the local runner's.
  EXPECT_FALSE(std::filesystem::exists(path("on slurm/manifest.jsonl")));
  Result status = vesselhost("campaign status '" + path("on slurm") + "'");
  EXPECT_EQ(status.status, 0) << status.output;
  EXPECT_TRUE(has(lines(status.out), "20 ok")) << status.out;
}

TEST_F(SlurmCampaign, AFailingRunIsReportedAndFlownAgainThroughSlurm) {
  write("faults.toml", crasher_campaign("time_limit = 60\nuntil = 1\n"));
  const std::string dir = path("faults");
  Result run = on_cluster("campaign run " + path("faults.toml") + " --output " + dir +
                          " --backend slurm --wait");
  // As flown locally: exit status 1 when a run did not end ok.
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(result(dir, 0)["status"], "crashed");
  EXPECT_EQ(result(dir, 1)["status"], "ok");
  Result status = vesselhost("campaign status " + dir);
  EXPECT_TRUE(has(lines(status.out), "1 ok, 1 crashed")) << status.out;
  EXPECT_TRUE(has(lines(status.out), "vesselhost campaign rerun " + dir + " --run 0"))
      << status.out;

  std::filesystem::remove(path("faults/runs/00000/result.json"));
  Result rerun = on_cluster("campaign rerun " + dir + " --run 0 --backend slurm --wait");
  ASSERT_EQ(rerun.status, 1) << rerun.output;
  EXPECT_EQ(lines(read("faults/slurm/2/shards.txt")), (std::vector<std::string>{"0"}));
  EXPECT_EQ(result(dir, 0)["status"], "crashed") << "flown again, it crashes again";
  EXPECT_EQ(result(dir, 1)["status"], "ok");
}

TEST_F(SlurmCampaign, SbatchOptionsPassThroughAndItsRefusalIsShown) {
  write("capsule.toml", kCapsuleCampaign + "\n[slurm]\npartition = \"nosuch\"\n");
  Result refused = on_cluster("campaign run " + path("capsule.toml") + " --output " + path("a") +
                              " --backend slurm");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_TRUE(has(lines(refused.err), "sbatch refused the job")) << refused.err;
  EXPECT_TRUE(has(lines(refused.err), "nosuch") || has(lines(refused.err), "partition"))
      << refused.err;
  // The prepared runs are kept, with the command that submits them again.
  EXPECT_TRUE(
      has(lines(refused.err), "campaign rerun " + path("a") + " --run 0-19 --backend slurm"))
      << refused.err;
  // The command line wins over the file; the backend's own options are refused.
  Result own = on_cluster("campaign run " + path("capsule.toml") + " --output " + path("b") +
                          " --backend slurm --partition main --sbatch --array=0-3");
  EXPECT_EQ(own.status, 2) << own.output;
  EXPECT_TRUE(has(lines(own.err), "--array=0-3")) << own.err;
}

}  // namespace
}  // namespace vk::test
