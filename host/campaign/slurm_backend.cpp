/*
 * Turns a list of runs into two dependent Slurm jobs. submit_to_slurm caps the task count by what
 * scontrol reports, splits the runs with shards, and writes the shard lists and two shell scripts
 * into a fresh numbered folder. It then calls sbatch twice, the array first, because the gather
 * job's dependency needs the array's job id. slurm_options merges the settings beforehand. The
 * sbatch options are checked before the folder is created, so a refused option leaves nothing on
 * disk.
 */
#include "host/campaign/slurm_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "host/base/files.h"
#include "host/platform/platform.h"

namespace vk::host::campaign {

namespace {

namespace fs = std::filesystem;

// A Slurm client program found on PATH, as a shell would find it; empty when it is not there.
fs::path slurm_program(const char *name) {
  const char *path = std::getenv("PATH");
  const std::string dirs = path ? path : "";
  for (std::size_t at = 0; at <= dirs.size();) {
    // After the last colon find gives npos, which min turns into the length, so the last directory
    // needs no special case. "/a:/b" is read at 0 to 2 and 3 to 5; then at is 6, past the length
    // of 5, and the loop ends.
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const fs::path file = fs::path(dirs.substr(at, end - at)) / name;
    std::error_code ec;
    // An empty entry (end == at) is skipped, not read as the current directory. The error code
    // makes a directory that cannot be examined count as a miss instead of throwing.
    if (end > at && fs::is_regular_file(file, ec)) return file;
    at = end + 1;
  }
  return {};
}

// A word as a POSIX shell reads it: in single quotes, each quote in it closed and escaped.
std::string quoted(const std::string &word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// sbatch with these arguments; its job id (--parsable prints "ID" or "ID;CLUSTER"). With
// --wait, sbatch's exit status is the job's: `job_failed` tells a failed job from a refusal.
std::string sbatch(const std::vector<std::string> &arguments, bool *job_failed = nullptr) {
  platform::ProcessSpec spec;
  spec.program = slurm_program("sbatch");
  if (spec.program.empty()) throw std::runtime_error(slurm_unavailable());
  spec.arguments = arguments;
  const platform::ProcessEnd end = platform::run_process(spec);
  if (!end.started)
    throw std::runtime_error("cannot start sbatch (is Slurm's client installed and on PATH?): " +
                             end.error);
  std::string id = trimmed(end.out);
  // The job id is looked for on the first line of the output; further lines are dropped.
  if (const auto line = id.find('\n'); line != std::string::npos) id.resize(line);
  const bool failed = !end.exited || end.exit_code != 0;
  // An id on the output means the job was accepted, so with job_failed given a bad exit is the
  // job's own result and is handed back. Without an id, or without job_failed, the same exit is a
  // refusal and throws.
  if (job_failed && !id.empty())
    *job_failed = failed;
  else if (failed)
    throw std::runtime_error("sbatch refused the job: " +
                             trimmed(end.err.empty() ? end.out : end.err));
  // "123;east" becomes "123".
  if (const auto semicolon = id.find(';'); semicolon != std::string::npos) id.resize(semicolon);
  // The id goes into the gather job's --dependency option, so anything but digits is refused here.
  if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error("sbatch gave no job id: " + trimmed(end.out + end.err));
  return id;
}

// The options both jobs share.
std::vector<std::string> common_options(const SlurmOptions &o) {
  std::vector<std::string> args = {"--parsable"};
  if (!o.partition.empty()) args.push_back(sbatch_option("partition", o.partition));
  if (!o.time.empty()) args.push_back(sbatch_option("time", o.time));
  if (!o.account.empty()) args.push_back(sbatch_option("account", o.account));
  if (!o.qos.empty()) args.push_back(sbatch_option("qos", o.qos));
  for (const std::string &e : o.sbatch) {
    // The user's own options are tested one by one, because a second --array or --output would
    // work against the ones submit_to_slurm adds.
    if (reserved_sbatch_option(e))
      throw std::invalid_argument("sbatch option " + e +
                                  ": the Slurm backend sets it itself; leave it out");
    args.push_back(e);
  }
  return args;
}

std::string vesselhost_words(const fs::path &program, const std::vector<std::string> &roots) {
  std::string words = quoted(program.string());
  // The jobs start in the submission's folder (--chdir), where a relative root would point
  // elsewhere, so roots are made absolute on the submitting side.
  for (const std::string &root : roots) words += " --root " + quoted(fs::absolute(root).string());
  return words;
}

// The next free submission folder: slurm/1, slurm/2, ...
fs::path new_submission_folder(const fs::path &campaign) {
  for (int n = 1;; ++n) {
    const fs::path folder = campaign / "slurm" / std::to_string(n);
    std::error_code ec;
    // create_directories returns true when it made the folder. False without an error means that
    // the number is taken, and the loop goes on: with 1 and 2 present, the result is slurm/3.
    if (fs::create_directories(folder, ec)) return folder;
    if (ec)
      throw std::runtime_error(folder.string() + ": cannot create the folder: " + ec.message());
  }
}

}  // namespace

SlurmOptions slurm_options(const SlurmSettings &file, SlurmOptions o) {
  auto fallback = [](std::string &given, const std::string &from_file) {
    if (given.empty()) given = from_file;
  };
  fallback(o.partition, file.partition);
  fallback(o.time, file.time);
  fallback(o.account, file.account);
  fallback(o.qos, file.qos);
  // A count of zero or less means not given. SlurmOptions starts cpus_per_task at 1, so a caller
  // that wants the file's value to apply has to pass 0. If o.tasks is still 0 after this,
  // submit_to_slurm chooses the number.
  if (o.tasks <= 0) o.tasks = int(file.tasks);
  if (o.cpus_per_task <= 0) o.cpus_per_task = file.cpus_per_task > 0 ? int(file.cpus_per_task) : 1;
  std::vector<std::string> sbatch = file.sbatch;
  sbatch.insert(sbatch.end(), o.sbatch.begin(), o.sbatch.end());
  o.sbatch = sbatch;
  return o;
}

std::string slurm_unavailable() {
  if (!slurm_program("sbatch").empty()) return {};
  return "sbatch is not on PATH: install Slurm's client (slurm-client) or fly the campaign with "
         "--backend local";
}

std::vector<std::vector<long>> shards(const std::vector<long> &runs, std::size_t tasks) {
  std::vector<long> sorted = runs;
  std::sort(sorted.begin(), sorted.end());
  // A run listed twice would otherwise be flown by two tasks in the same folder.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // At most one task per distinct run, so no shard is empty. The inner max keeps clamp's upper
  // bound at 1 for an empty list, which then gives no shards.
  tasks = std::clamp<std::size_t>(tasks, 1, std::max<std::size_t>(sorted.size(), 1));
  std::vector<std::vector<long>> out;
  std::size_t at = 0;
  for (std::size_t t = 0; t < tasks && at < sorted.size(); ++t) {
    // Each shard takes the runs left divided by the tasks left, rounded down, so the sizes differ
    // by at most one. Ten runs over four tasks give 10/4 = 2, 8/3 = 2, 6/2 = 3 and 3/1 = 3.
    const std::size_t size = (sorted.size() - at) / (tasks - t);
    out.emplace_back(sorted.begin() + std::ptrdiff_t(at),
                     sorted.begin() + std::ptrdiff_t(at + std::max<std::size_t>(size, 1)));
    at += std::max<std::size_t>(size, 1);
  }
  return out;
}

std::string run_list(const std::vector<long> &runs) {
  std::string out;
  for (std::size_t i = 0; i < runs.size();) {
    // j moves to the last run of a consecutive stretch: 0, 1, 2, 5, 7, 8 becomes "0-2,5,7-8".
    // Ascending input, as shards gives it, makes the ranges as long as they can be.
    std::size_t j = i;
    while (j + 1 < runs.size() && runs[j + 1] == runs[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(runs[i]);
    if (j > i) out += '-' + std::to_string(runs[j]);
    i = j + 1;
  }
  return out;
}

bool reserved_sbatch_option(const std::string &argument) {
  // A long name matches whole or up to its "=", so --wait is reserved while --wait-all-nodes=1
  // passes.
  for (const char *name : {"--array", "--dependency", "--wrap", "--parsable", "--chdir", "--output",
                           "--error", "--cpus-per-task", "--wait"})
    if (argument == name || argument.rfind(std::string(name) + "=", 0) == 0) return true;
  // A short flag may carry its value in the same argument, as in -a0-9, so its first two
  // characters decide.
  for (const char *flag : {"-a", "-d", "-D", "-o", "-e", "-c", "-W"})
    if (argument.rfind(flag, 0) == 0 && argument.rfind("--", 0) != 0) return true;
  return false;
}

std::string sbatch_option(const std::string &name, const std::string &value) {
  if (value.empty()) throw std::invalid_argument("sbatch --" + name + ": empty");
  if (value.find_first_of("\n\r") != std::string::npos)
    throw std::invalid_argument("sbatch --" + name + ": holds a line break");
  return "--" + name + "=" + value;
}

int max_array_size() {
  platform::ProcessSpec spec;
  spec.program = slurm_program("scontrol");
  if (spec.program.empty()) return 1001;
  spec.arguments = {"show", "config"};
  const platform::ProcessEnd end = platform::run_process(spec);
  // The exit status is not examined: without output no line matches and the default stands.
  std::istringstream lines(end.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("MaxArraySize", 0) != 0) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) break;
    try {
      // stoi skips the blanks after the equals sign. Text without a number, or one too large for
      // int, throws and ends in the default.
      const int size = std::stoi(line.substr(equals + 1));
      if (size > 0) return size;
    } catch (const std::exception &) {
    }
    break;
  }
  return 1001;
}

SlurmSubmission submit_to_slurm(const fs::path &campaign_folder, const std::vector<long> &runs,
                                const SlurmOptions &options, const fs::path &program) {
  if (runs.empty()) throw std::invalid_argument("no runs to submit");
  if (options.cpus_per_task < 1) throw std::invalid_argument("--cpus-per-task: at least 1");
  // The scripts run in another folder, perhaps on another node, so they need the campaign's
  // absolute path.
  const fs::path campaign = fs::absolute(campaign_folder).lexically_normal();
  const std::size_t limit = std::size_t(max_array_size());
  std::size_t tasks = options.tasks > 0 ? std::size_t(options.tasks)
                                        : std::min<std::size_t>(runs.size(), kDefaultTasks);
  // Array indices run from 0 to tasks - 1, which must stay below MaxArraySize.
  tasks = std::min(tasks, limit);
  // Duplicates are dropped in shards, so there can be fewer parts than tasks; from here on
  // parts.size() is the count that holds.
  const std::vector<std::vector<long>> parts = shards(runs, tasks);
  std::vector<std::string> common = common_options(options);

  SlurmSubmission s;
  s.folder = new_submission_folder(campaign);
  s.tasks = parts.size();
  // The task logs go into the submission's folder.
  common.push_back("--chdir=" + s.folder.string());
  std::string shard_lines;
  for (const std::vector<long> &part : parts) shard_lines += run_list(part) + "\n";
  write_output_file(s.folder / "shards.txt", "the shards of the runs", shard_lines);
  const std::string host = vesselhost_words(program, options.roots);
  // exec puts vesselhost in the shell's place, so its exit status becomes the task's. The runs and
  // the worker count are expanded on the node, while the paths are fixed and quoted now.
  write_output_file(s.folder / "fly.sh", "the array's job script",
                    "#!/bin/sh\n"
                    "# Task N of the array flies the runs on line N + 1 of shards.txt.\n"
                    "set -eu\n"
                    "runs=$(sed -n \"$((SLURM_ARRAY_TASK_ID + 1))p\" " +
                        quoted((s.folder / "shards.txt").string()) +
                        ")\n"
                        "exec " +
                        host + " campaign fly " + quoted(campaign.string()) +
                        " --runs \"$runs\" --workers \"${SLURM_CPUS_PER_TASK:-1}\"\n");
  write_output_file(s.folder / "gather.sh", "the gather job's script",
                    "#!/bin/sh\n"
                    "# Gathers the runs' results once every task of the array has ended.\n"
                    "exec " +
                        host + " campaign gather " + quoted(campaign.string()) + "\n");

  std::vector<std::string> array = common;
  array.push_back("--job-name=vk-fly");
  // The range is inclusive: 100 shards give 0-99. The list of runs is not empty, so there is at
  // least one part.
  array.push_back("--array=0-" + std::to_string(parts.size() - 1));
  array.push_back("--cpus-per-task=" + std::to_string(options.cpus_per_task));
  // A relative name, resolved in the --chdir folder; Slurm puts the array index in place of %a.
  array.push_back("--output=task-%a.out");
  array.push_back((s.folder / "fly.sh").string());
  s.array_job = sbatch(array);

  std::vector<std::string> gather = common;
  gather.push_back("--job-name=vk-gather");
  gather.push_back("--dependency=afterany:" + s.array_job);
  gather.push_back("--output=gather.out");
  if (options.wait) gather.push_back("--wait");
  gather.push_back((s.folder / "gather.sh").string());
  bool gather_failed = false;
  // Without --wait a bad exit can only be a refusal, so no pointer is passed and sbatch throws.
  s.gather_job = sbatch(gather, options.wait ? &gather_failed : nullptr);
  // Written before a failed gather job is reported, so the ids are on record in that case too.
  write_output_file(s.folder / "jobs.txt", "the submission's job ids",
                    "array " + s.array_job + "\ngather " + s.gather_job + "\n");
  if (gather_failed)
    throw std::runtime_error("the gather job " + s.gather_job + " failed: see " +
                             (s.folder / "gather.out").string());
  return s;
}

}  // namespace vk::host::campaign
