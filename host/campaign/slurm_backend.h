// Flying a prepared campaign folder on a Slurm cluster: a job array whose tasks each fly a
// shard of the runs (`campaign fly DIR --runs LIST`), so that the array stays within the
// cluster's MaxArraySize however many runs there are, and a gather job (`campaign gather DIR`)
// that runs once every task has ended, however it ended (afterany). The tasks write only
// their runs' own folders, so a shared filesystem is all the nodes need; nothing here keeps
// state on the cluster that `campaign status` would need: it reads the runs' files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/campaign/campaign_file.h"

namespace vk::host::campaign {

// sbatch's options, from the campaign file's [slurm] table or the command line. Each is
// handed to sbatch as one argument (--partition=VALUE), never through a shell.
struct SlurmOptions {
  std::string partition, time, account, qos;
  int tasks = 0;          // array tasks; 0: one per run, at most kDefaultTasks and MaxArraySize
  int cpus_per_task = 1;  // each task flies its shard on this many workers
  std::vector<std::string> sbatch;  // further sbatch options, one argument each
  bool wait = false;                // return once the gather job has ended
  std::vector<std::string> roots;   // the installation roots the tasks' vesselhost is given
};

// The file's [slurm] settings under the command line's: a value given on the command line
// wins, the file's sbatch options come before the command line's.
SlurmOptions slurm_options(const SlurmSettings &file, SlurmOptions command_line);

// Why the backend cannot be used here (no sbatch on PATH); empty when it can.
std::string slurm_unavailable();

inline constexpr int kDefaultTasks = 100;

struct SlurmSubmission {
  std::string array_job, gather_job;  // the job ids sbatch gave
  std::size_t tasks = 0;
  std::filesystem::path folder;  // the submission's scripts, shards and task logs
};

// The runs split into `tasks` shards of consecutive runs, as even as can be (none empty).
std::vector<std::vector<long>> shards(const std::vector<long> &runs, std::size_t tasks);
// A run list as `campaign fly --runs` reads it: "0-9,12,15-16".
std::string run_list(const std::vector<long> &runs);

// The option names the backend sets itself, which `sbatch` may not hold.
bool reserved_sbatch_option(const std::string &argument);

// A sbatch option value checked and made one argument: throws std::invalid_argument naming
// the option for an empty value or one with a line break.
std::string sbatch_option(const std::string &name, const std::string &value);

// Writes the submission's folder under `campaign`/slurm/ and submits the array and the gather
// job, with `program` (this vesselhost) as the tasks' command. Throws std::runtime_error with
// sbatch's own message when a submission is refused, or when sbatch cannot be started.
SlurmSubmission submit_to_slurm(const std::filesystem::path &campaign,
                                const std::vector<long> &runs, const SlurmOptions &options,
                                const std::filesystem::path &program);

// The cluster's MaxArraySize (scontrol show config), or 1001, Slurm's default, when it is
// not reported.
int max_array_size();

}  // namespace vk::host::campaign
