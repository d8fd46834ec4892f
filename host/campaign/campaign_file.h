// The campaign file (TOML): one mission flown many times with dispersed or swept inputs.
//
//   scenario = "entry.scn"        # beside the campaign file, else under Scenarios/
//   script = "entry.script"       # optional
//   runs = 1000                   # per point of the sweeps' grid (default 1)
//   seed = 7
//   time_limit = 120              # wall seconds per run (default 600)
//   until = 1500                  # the run's --until, --dt, --max-frames (optional)
//   telemetry = 10                # keep each run's telemetry, a row every 10 s (0: every
//                                 # frame; optional: metrics do not need it)
//
//   [[dispersion]]                # normal, truncated_normal, uniform or discrete
//   path = "Capsule.RVEL"  ...
//   [[sweep]]
//   path = "Capsule.RPOS.1"  values = [...]  (or from, to, count)
//   [[metric]]
//   name = "landing_latitude"  event = "landed"  vessel = "Capsule"  field = "latitude"
//   name = "peak_load"  quantity = "load_factor"  take = "max"   (every frame, exactly)
//   name = "below_20km"  condition = "Capsule altitude < 20000"  (1 if it ever held, else 0)
//
// docs/campaign.md gives every key. Errors throw InputError naming the file and line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vk::host::campaign {

enum class Distribution { Normal, TruncatedNormal, Uniform, Discrete };

// A path into the mission's inputs:
//   VESSEL.KEY          every number of a ship line (RPOS, RVEL, AROT, a module's own line)
//   VESSEL.KEY.N        its N-th number (1 first); of PRPLEVEL, the level of resource N
//   script.LINE.time    the time of the script's line LINE
//   script.LINE.value   the last number of that line's action (a warp factor, a level)
struct Path {
  std::string text;
  bool script = false;
  std::string vessel, key;   // a ship line
  std::optional<int> field;  // none: every number of the line
  int script_line = 0;
  bool time = false;  // script: the time, else the value
};

struct Dispersion {
  Path path;
  int line = 0;  // of the campaign file
  Distribution distribution = Distribution::Normal;
  // Normal and truncated normal: mean and sigma; uniform: low and high; truncated normal
  // also low and high. Offsets from the scenario's value, one per number of the path or one
  // for all.
  std::vector<double> mean, sigma, low, high;
  // Discrete: the values themselves, and their weights (default equal).
  std::vector<double> values, weights;
  // RPOS and RVEL in the vessel's local frame: the offsets are radial, along-track and
  // cross-track, from the scenario's position and velocity.
  bool local = false;
};

struct Sweep {
  Path path;
  int line = 0;
  std::vector<double> values;
};

enum class Take { First, Last, Min, Max, Count };

// A metric reads one of: an event's field, a flight-data quantity taken over every frame
// boundary of the run (the run's --extremes), or whether a condition ever held (1 or 0).
struct Metric {
  std::string name;
  int line = 0;
  std::string event;      // an event type
  std::string quantity;   // a flight-data quantity ("altitude", "load_factor", "anim_dish")
  std::string condition;  // a condition as scripts write it ("Capsule altitude < 20000")
  std::string vessel;     // empty: any vessel
  std::string field = "t";
  Take take = Take::Last;
};

// The [slurm] table: sbatch's options for `--backend slurm` (the command line's win).
struct SlurmSettings {
  std::string partition, time, account, qos;
  long tasks = 0;                   // array tasks; 0: the backend's default
  long cpus_per_task = 0;           // each task's workers; 0: the backend's default
  std::vector<std::string> sbatch;  // further sbatch options, one argument each
};

struct CampaignFile {
  std::filesystem::path file;              // the campaign file
  std::string text;                        // its contents, kept with the prepared campaign
  std::filesystem::path scenario, script;  // resolved; script empty for none
  long runs = 1;                           // per point of the grid
  std::uint64_t seed = 1;
  double time_limit = 600;
  double grace_time = 5;  // after SIGTERM at the time limit, before SIGKILL
  std::optional<double> until, dt;
  std::optional<long long> max_frames;
  std::optional<double> telemetry;  // the interval of the kept telemetry
  std::vector<Dispersion> dispersions;
  std::vector<Sweep> sweeps;
  std::vector<Metric> metrics;
  SlurmSettings slurm;
};

// locate finds a scenario or script named in the file that is not beside it (under the
// installation's Scenarios/); without it (a prepared campaign's copy) they are left as given.
CampaignFile read_campaign_file(
    const std::filesystem::path &file,
    const std::function<std::filesystem::path(const std::string &)> &locate);
CampaignFile parse_campaign_text(
    const std::string &text, const std::filesystem::path &file,
    const std::function<std::filesystem::path(const std::string &)> &locate);

Path parse_path(const std::string &text);  // throws std::invalid_argument saying why

const char *take_name(Take take);

}  // namespace vk::host::campaign
