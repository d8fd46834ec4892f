// The Slurm backend: a prepared campaign flown as a job array on a cluster, each task flying a
// shard of the runs with `vesselhost campaign fly DIR --runs LIST`, and a gather job after them.
#pragma once

#include <string>
#include <vector>

#include "host/campaign/prepared.h"

namespace vk::host::campaign {

struct SlurmOptions {
  std::vector<std::string> sbatch;  // options passed through to sbatch
  int workers = 0;                  // per task; 0: one per core of the node
};

// Why the backend cannot be used on this machine (no sbatch, not built in); empty when it can.
std::string slurm_unavailable();
// Submits the campaign; its exit status.
int submit_slurm(const Prepared &campaign, const SlurmOptions &options);

}  // namespace vk::host::campaign
