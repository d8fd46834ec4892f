// The Slurm backend's pieces that need no cluster: shards, run lists and sbatch's options.
#include "host/campaign/slurm_backend.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vk::host::campaign {
namespace {

TEST(SlurmShards, EveryRunFallsInExactlyOneShardOfNearlyEqualSize) {
  const struct {
    int runs;
    // The task count is an upper bound: 50 tasks for 10 runs give 10 shards of one run, so no
    // shard is empty, and 0 tasks still give one shard holding all 7 runs.
    std::size_t tasks, expected_shards, smallest, largest;
  } cases[] = {
      {10, 3, 3, 3, 4},       {10, 10, 10, 1, 1}, {10, 50, 10, 1, 1},
      {1000, 8, 8, 125, 125}, {1, 1, 1, 1, 1},    {7, 0, 1, 7, 7},
  };
  for (const auto &c : cases) {
    std::vector<long> runs;
    for (int i = 0; i < c.runs; ++i) runs.push_back(i);
    const auto parts = shards(runs, c.tasks);
    ASSERT_EQ(parts.size(), c.expected_shards) << c.runs << " runs, " << c.tasks << " tasks";
    std::vector<long> seen;
    // Starts above every shard size used here, so the first shard replaces it; 10 runs over 3
    // tasks end at 3 and 4.
    std::size_t smallest = 1u << 30, largest = 0;
    for (const auto &p : parts) {
      seen.insert(seen.end(), p.begin(), p.end());
      smallest = std::min(smallest, p.size());
      largest = std::max(largest, p.size());
    }
    // The shards joined in their order must equal the ascending input, which catches a lost,
    // repeated or misplaced run in one comparison.
    EXPECT_EQ(seen, runs);
    EXPECT_EQ(smallest, c.smallest);
    EXPECT_EQ(largest, c.largest);
  }
  // A rerun's runs: unordered, repeated.
  EXPECT_EQ(shards({9, 3, 3, 4}, 2), (std::vector<std::vector<long>>{{3}, {4, 9}}));
}

TEST(SlurmShards, RunListsAreRangesAsCampaignFlyReadsThem) {
  EXPECT_EQ(run_list({0, 1, 2, 3}), "0-3");
  // Neighbours fold into first-last, so 9 and 10 become 9-10, while 7 stands alone.
  EXPECT_EQ(run_list({0, 2, 3, 4, 7, 9, 10}), "0,2-4,7,9-10");
  EXPECT_EQ(run_list({5}), "5");
  EXPECT_EQ(run_list({}), "");
}

TEST(SlurmOptionsPassed, EachIsOneArgumentAndTheBackendsOwnAreRefused) {
  EXPECT_EQ(sbatch_option("partition", "gpu nodes"), "--partition=gpu nodes");
  EXPECT_EQ(sbatch_option("time", "0:10:00"), "--time=0:10:00");
  EXPECT_THROW(sbatch_option("account", ""), std::invalid_argument);
  // A line break would let the rest of the value stand as a directive line of its own.
  EXPECT_THROW(sbatch_option("account", "a\n#SBATCH --wrap=x"), std::invalid_argument);
  // Short forms with the value attached count too, such as -d1.
  for (const char *own : {"--array=0-3", "--dependency=afterok:1", "--wrap=rm", "-a", "-d1",
                          "--output=x", "--chdir=/", "-c4"})
    EXPECT_TRUE(reserved_sbatch_option(own)) << own;
  for (const char *other : {"--mem=2G", "--constraint=fast", "--exclusive", "--nice=5", "-N1"})
    EXPECT_FALSE(reserved_sbatch_option(other)) << other;
}

}  // namespace
}  // namespace vk::host::campaign
