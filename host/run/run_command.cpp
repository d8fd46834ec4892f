// `vesselhost run SCENARIO [options]`.
#include "host/run/run_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "host/base/files.h"
#include "host/base/words.h"
#include "host/run/command_line.h"
#include "host/run/condition.h"
#include "host/run/interrupt.h"
#include "host/run/progress.h"
#include "host/run/script.h"
#include "host/run/summary.h"
#include "host/run/timeline.h"
#include "host/world/nearest.h"
#include "host/world/numbers.h"

namespace vk::host {

namespace {

// The parts of a run that live in files of their own, one line each.
const std::vector<AddRunPart> kRunParts = {add_telemetry_part, add_extremes_part,
#ifndef _WIN32  // glTF scenes and plots are native builds only
                                           add_gltf_part, add_plot_part, add_replay_part
#endif
};

// The parser writes straight into these fields, so the object must outlive the parsing. run()
// takes it by non-const reference because it still fills in the filter's types.
struct RunOptions {
  std::string scenario, script, save, events;
  std::string until;                 // a time, or a condition
  // Left empty when the option is absent, which lets run() tell "not given" from any value and
  // refuse it beside a plain time.
  std::optional<double> time_limit;  // with a condition in --until
  double dt = 0.1;
  long max_frames = kDefaultMaxFrames;
  std::string hud = "1280x1024";
  Timeline::Filter filter;
  std::string only;
  // With neither progress flag given, run() uses Progress::Mode::Auto.
  bool strict = false, progress = false, no_progress = false;
  std::vector<RunPart> parts;
};

// Every file of the run: inputs as found, outputs as named, the script's saves among them.
std::vector<NamedFile> run_files(const RunOptions &o, const std::filesystem::path &scenario,
                                 const std::filesystem::path &script_file, const Script &script) {
  // Each entry is the name an error can use, the path, and whether the run writes it (true) or
  // reads it (false). Options that were not given are left out, as an empty path names no file.
  std::vector<NamedFile> files = {{"SCENARIO", scenario, false}};
  if (!o.script.empty()) files.push_back({"--script", script_file, false});
  if (!o.save.empty()) files.push_back({"--save", o.save, true});
  if (!o.events.empty()) files.push_back({"--events", o.events, true});
  for (const RunPart &p : o.parts)
    for (const auto &[option, file] : p.outputs)
      if (!file->empty()) files.push_back({option, *file, true});
  for (const ScriptAction &a : script.actions)
    if (a.kind == ScriptAction::Save)
      files.push_back({script.file + ":" + std::to_string(a.line) + " save", a.file, true});
  return files;
}

// "--only TYPES": event types separated by commas, each one the timeline knows.
CLI::Validator event_type_list() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        // Splitting at commas turns "landed,key" into two types. "landed,,key" also yields an
        // empty one in the middle, which is checked like the others, while a trailing comma adds
        // nothing.
        std::istringstream in(v);
        // Every known type, the nearest first: there are few enough to list them all.
        const std::vector<std::string> known = event_type_names();
        for (std::string type; std::getline(in, type, ',');) {
          // For CLI11 a non-empty string returned by a validator is the error and an empty one
          // means the value is accepted. The first unknown type ends the check.
          if (!EventType::named(type))
            return "unknown event type \"" + type + "\"" + valid_names(type, known, known.size());
        }
        return "";
      },
      "", "event types");
}

// How long a run with a condition in --until flies at most without --time-limit: a day.
constexpr double kDefaultTimeLimit = 86400;

// --until's condition, or none when it is a time. Throws InputError naming the column.
std::optional<Condition> until_condition(const std::string &text) {
  // The value is dropped: only whether the text reads as a number matters here, and run() converts
  // it again. Empty text, the option not given, counts as no condition.
  double t = 0;
  if (text.empty() || finite_number(text, t)) return std::nullopt;
  return Condition::parse_whole(text, "--until", 1);
}

// "--until T" (seconds, as sim_seconds() checks them) or "--until CONDITION".
CLI::Validator time_or_condition() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        double t = 0;
        // A text without a space or tab is judged as a time, so a slip such as "10x" gets the time
        // check's message and not a complaint about a condition. Only text of several words goes
        // on to the condition parser.
        if (finite_number(v, t) || v.find_first_of(" \t") == std::string::npos)
          return sim_seconds()(v);
        try {
          // Parsed for its exception alone. The result is discarded and run() parses the text
          // again, so a bad condition is reported as a usage error before anything is loaded.
          until_condition(v);
        } catch (const InputError &e) {
          return "column " + std::to_string(e.column) + ": " + e.reason;
        }
        return "";
      },
      "", "time or condition");
}

// A warning as the error --strict makes of it.
InputError warning_error(const Event &e) {
  // The event carries its line number as text. atoi gives 0 for text that does not start with a
  // number.
  return InputError(e.field("file"), std::atoi(e.field("line").c_str()),
                    e.field("message") + " (an error with --strict)");
}

// Checks the files, loads the scenario, flies it, reports, and writes the outputs last. The result
// is the exit status: 0, 1 for a limit that was hit, or 128 plus the signal. Other failures leave
// as exceptions, and the order of the steps makes sure that this happens before the outputs are
// committed.
int run(const CommandLine &cl, RunOptions &o) {
  int hud_w = 0, hud_h = 0;
  parse_size(o.hud, hud_w, hud_h);
  std::filesystem::path scenario = cl.locate(o.scenario), script_file;
  Script script;
  if (!o.script.empty()) script = read_script(script_file = cl.locate(o.script));
  // Save targets are tried before the flight, so that a bad path is reported at once with its
  // script line and not when the action comes due, perhaps hours of simulation later.
  for (const ScriptAction &a : script.actions)
    if (a.kind == ScriptAction::Save)
      if (std::string problem = output_file_problem(a.file); !problem.empty())
        throw InputError(script.file, a.line, "cannot save to \"" + a.file + "\": " + problem);
  // Needs the located scenario and script paths and the parsed script, and must come before the
  // first output is opened below.
  check_distinct(run_files(o, scenario, script_file, script));

  catch_interrupts();
  // When an output takes standard output, the readable timeline goes to standard error.
  bool stdout_taken = is_stdout(o.save) || is_stdout(o.events);
  // A part without uses_stdout never claims standard output. This has to be settled before the
  // timeline is made, as its stream is fixed in the constructor call.
  for (const RunPart &p : o.parts)
    stdout_taken = stdout_taken || (p.uses_stdout && p.uses_stdout());
  Timeline timeline(stdout_taken ? stderr : stdout, hud_w, hud_h);  // outlives the world
  std::istringstream only(o.only);
  // The names were checked when the option was parsed, so they are only split here. An empty
  // --only adds no entry.
  for (std::string type; std::getline(only, type, ',');) o.filter.only.push_back(type);
  timeline.set_filter(o.filter);
  if (!o.events.empty()) timeline.write_events(o.events);
  World world(cl.world_options());
  std::size_t warnings = 0;
  std::optional<Event> first_warning;
  // Shared by the world's and the script's events, so the total covers both. The first warning is
  // copied because it is needed after the callback has returned: for --strict after loading and
  // for the closing message.
  auto count = [&](const Event &e) {
    if (e.type != "warning") return;
    ++warnings;
    if (!first_warning) first_warning = e;
  };
  auto to_parts = [&](const Event &e) {
    for (RunPart &p : o.parts)
      if (p.event) p.event(e);
  };
  // The script's own events arrive through this callback, so they are recorded here by hand; the
  // world's handler below has no such call and relies on timeline.attach(). The script is moved
  // from: use the runner for anything about it from here on.
  ScriptRunner runner(std::move(script), [&](const Event &e) {
    timeline.record(e);
    count(e);
    to_parts(e);
  });
  runner.set_strict(o.strict);
  timeline.attach(world);
  Summary summary;
  // Must be registered before load_scenario(), because loading already raises events: its warnings
  // decide the --strict check, and parts such as the replay start recording from them.
  world.on_event([&](const Event &e) {
    summary.event(world, e);
    count(e);
    to_parts(e);
  });
  std::optional<Condition> until = until_condition(o.until);
  // until is empty both for a plain time and for no --until at all, so --time-limit on its own is
  // refused too.
  if (o.time_limit && !until)
    throw UsageError(
        "--time-limit bounds a run that --until gives a condition; a time in "
        "--until is already the run's end");
  // With a condition the end is the limit, 86400 s unless one is given. With a time it is that
  // time, already validated, so strtod needs no check. Otherwise it is the script's last action
  // but at least 10 s: a last action at 4 gives 10, one at 105 gives 105.
  double end = until              ? o.time_limit.value_or(kDefaultTimeLimit)
               : !o.until.empty() ? std::strtod(o.until.c_str(), nullptr)
                                  : std::fmax(10.0, runner.last_time());
  if (until) runner.stop_when(std::move(*until));
  world.load_scenario(scenario);
  // Covers the warnings of loading, before any part has started. Those from later on are left to
  // the runner, which was told of --strict above.
  if (o.strict && first_warning) throw warning_error(*first_warning);
  for (RunPart &p : o.parts)
    if (p.start) p.start(world);
  Progress progress(stderr,
                    o.no_progress ? Progress::Mode::Never
                    : o.progress  ? Progress::Mode::Always
                                  : Progress::Mode::Auto,
                    end);
  // The progress line has no newline of its own to end it, so it is wiped before a timeline line
  // is printed; otherwise the two would mix on a terminal.
  timeline.before_line([&] { progress.clear(); });
  FrameCap cap(stderr, progress, end, o.dt, o.max_frames);
  long frames = 0;
  // The callback runs at each frame boundary, including the one before the first frame. The parts
  // therefore see the loaded state first and the final state last.
  FlightEnd how = fly_script(
      world, runner, end, o.dt,
      [&] {
        timeline.watch_hud(world);
        summary.observe(world);
        for (RunPart &p : o.parts)
          if (p.boundary) p.boundary(world);
        progress.update(world.sim_time());
        // Passes the count before raising it: 0 at the first boundary, 1 after one frame. The
        // number is thus of frames flown, not of boundaries met.
        cap.update(frames++);
      },
      o.max_frames);
  progress.finish(world.sim_time());
  timeline.finish();
  int status = 0;
  // Known only once the flight is over. They go through count() as well, so they must come before
  // the warning total is printed.
  for (const Event &e : runner.never_held(world)) {
    timeline.record(e);
    count(e);
    to_parts(e);
  }
  // Reaching the end is a success for a plain time, but with a condition it means that the limit
  // came first, so the status becomes 1.
  if (how == FlightEnd::Reached && runner.until_pending()) {
    timeline.record(EventOf<"time_limit">("--until's condition did not hold by " + number(end) +
                                          " s (--time-limit)")
                        .number("limit", end)
                        .at(world.sim_time(), ""));
    std::fprintf(stderr, "vesselhost: the --until condition did not hold by %g s (--time-limit)\n",
                 end);
    status = 1;
  } else if (how == FlightEnd::Interrupted) {
    int sig = interrupt_signal();
    timeline.record(EventOf<"interrupted">(std::string("stopped by ") + signal_name(sig))
                        .integer("signal", sig)
                        .at(world.sim_time(), ""));
    // The shell's convention for a run ended by a signal: SIGINT (2) gives 130, SIGTERM (15) gives
    // 143 and SIGHUP (1) gives 129. The outputs are still written below.
    status = 128 + sig;
  } else if (how == FlightEnd::MaxFrames) {
    // The option's check admits only positive counts, so the cast to an unsigned type cannot wrap.
    timeline.record(EventOf<"max_frames">("stopped after " +
                                          counted(static_cast<std::size_t>(o.max_frames), "frame") +
                                          " (--max-frames)")
                        .integer("frames", o.max_frames)
                        .at(world.sim_time(), ""));
    std::fprintf(stderr, "vesselhost: stopped after %s (--max-frames) at %g s of %g s\n",
                 counted(static_cast<std::size_t>(o.max_frames), "frame").c_str(), world.sim_time(),
                 end);
    status = 1;
  }
  // Must precede the parts' finish step: the replay page is built there from the events received
  // so far, and the summary would be missing from it.
  for (const Event &e : summary.report(world)) {
    timeline.record(e);
    to_parts(e);
  }
  // Where a count's events are to be read: the timeline, unless its filters hide them.
  auto where = [&](EventType type, const std::string &first) {
    // Asks the filter with a probe event that has only its type filled in. If the type is hidden,
    // the reader is given the option that hides it and the first text, since the timeline would
    // show nothing.
    if (timeline.shown(Event(0, type, "", ""))) return std::string("see the timeline");
    return "hidden by " + std::string(o.filter.quiet ? "--quiet" : "--only") +
           "; the first: " + first;
  };
  // count() fills first_warning together with the first increment, so a nonzero total means that
  // it holds an event.
  if (warnings)
    std::fprintf(stderr, "vesselhost: %s (%s; --strict makes them errors)\n",
                 counted(warnings, "warning").c_str(),
                 where("warning", event_text(*first_warning)).c_str());
  // Actions can lie beyond the end: with --until 50 an action at 60 never comes due. This is only
  // a note and leaves the status as it is. An interrupted run, or one stopped by --max-frames,
  // prints neither this nor the next message.
  if (how == FlightEnd::Reached && runner.pending()) {
    const std::size_t n = runner.pending();
    std::fprintf(stderr, "vesselhost: %s %s after %g s and %s not run\n",
                 counted(n, "script action").c_str(), n == 1 ? "lies" : "lie", end,
                 n == 1 ? "was" : "were");
  } else if (how == FlightEnd::Stopped && runner.pending()) {
    // A stopped run ends before the planned time, so the message gives the world's clock and not
    // end.
    const std::size_t n = runner.pending();
    std::fprintf(stderr, "vesselhost: the run stopped at %g s; %s %s not run\n", world.sim_time(),
                 counted(n, "script action").c_str(), n == 1 ? "was" : "were");
  }
  if (!world.diagnostics().empty()) {
    std::fprintf(stderr, "vesselhost: %s (%s)\n",
                 counted(world.diagnostics().size(), "diagnostic").c_str(),
                 where("diagnostic", world.diagnostics().front().text()).c_str());
  }
  // A failure in any of them leaves none of the run's outputs.
  OutputBatch outputs;
  // Called in the order in which the parts were added. The batch is declared just above so that it
  // already exists when the parts write their files.
  for (RunPart &p : o.parts)
    if (p.finish) p.finish(world);
  if (!o.save.empty()) world.save_scenario(o.save);
  timeline.commit();
  // Reached only when all the steps before it have returned. An exception from a part, the save or
  // the timeline skips this line and leaves the batch uncommitted.
  outputs.commit();
  return status;
}

}  // namespace

// The options are held by a shared_ptr because the parser keeps references to them after this
// function returns; the callback at the end owns a copy and keeps them alive. cl is captured by
// reference and must outlive the parsing.
static void add_run_command(CLI::App &app, CommandLine &cl) {
  auto o = std::make_shared<RunOptions>();
  CLI::App *run_cmd = app.add_subcommand("run", "Fly a scenario headless, with a script");
  run_cmd->footer(
      "A scenario or script is looked up as given, then under Scenarios/ of the installation.\n"
      "A script holds one action per line (# starts a comment), run at its time (a frame\n"
      "boundary falls on it), at each multiple of an interval, or once a condition holds:\n"
      "  at 1 key Tavrin-B K         a key for a vessel (also shift+K, rshift+K, ctrl+K)\n"
      "  at 20 warp 10               time acceleration\n"
      "  at 26 focus Tavrin-A        input focus\n"
      "  at 105 thrust Rocket main 1 a thruster group's level (main, retro, hover or a\n"
      "                              group type number), from 0 to 1\n"
      "  at 60 save /tmp/mid.scn     the scenario as it stands\n"
      "  at 90 stop                  ends the run, its outputs written (exit status 0)\n"
      "  every 600 save run-%t.scn   at 600, 1200, ... s; %t is the time\n"
      "  when Courier-SRC altitude < 20000 save mid.scn\n"
      "                              once, when the condition first holds: a flight\n"
      "                              quantity compared with a number, or one that is\n"
      "                              true or false (landed); joined with and, or, not\n"
      "                              and parentheses (docs/script-format.md)\n"
      "The readable timeline goes to standard output, or to standard error when an output is\n"
      "\"-\". Outputs are written whole or not at all, and a run that fails writes none of them;\n"
      "no two may be one file, nor an output an input. A temporary file a killed run left\n"
      "beside an output (.NAME.tmp-...) is removed when that output is next written.\n"
      "Bounds: --dt from 1e-06 to 1000 s, times from 0 to 1e+10 s, time acceleration from\n"
      "0.001 to 1e+06; input files are regular files of at most 64 MiB; a vessel's name is\n"
      "UTF-8 of at most 1024 bytes.\n"
      "SIGINT, SIGTERM or SIGHUP stops the run at the end of the frame and writes the outputs\n"
      "as of that frame. Exit status: 0 done; 1 a failed run (the file and line, or the vessel,\n"
      "named; nothing written), --max-frames reached or --time-limit reached with --until's\n"
      "condition false; 2 a usage error; 130, 143 or 129\n"
      "stopped by SIGINT, SIGTERM or SIGHUP.");
  run_cmd->add_option("SCENARIO", o->scenario, "Scenario file to fly")
      ->type_name("FILE")
      ->required();
  run_cmd->add_option("--script", o->script, "Script of timed actions (see below)")
      ->type_name("FILE")
      ->check(input_file());
  run_cmd
      ->add_option("--until", o->until,
                   "Simulation time to fly to, in seconds\n(default: the script's last action, "
                   "at least 10),\nor a condition that ends the run when it\nholds "
                   "('Courier-SRC landed')")
      ->type_name("T|COND")
      ->check(time_or_condition());
  run_cmd
      ->add_option("--time-limit", o->time_limit,
                   "With a condition in --until: the longest\nthe run flies, in seconds; "
                   "reached, the run\nends with exit status 1 (default 86400)")
      ->type_name("T")
      ->check(positive_seconds());
  run_cmd
      ->add_option("--dt", o->dt,
                   "Frame length in seconds, times the time\nacceleration (default 0.1)")
      ->type_name("S")
      ->check(frame_seconds());
  run_cmd
      ->add_option("--max-frames", o->max_frames,
                   "Stop after this many frames, writing the outputs\nas of that frame, "
                   "exit status 1 (default 1e9)")
      ->type_name("N")
      ->check(positive_count());
  run_cmd->add_option("--save", o->save, "Write the scenario at the end\n(\"-\": standard output)")
      ->type_name("FILE")
      ->check(output_file());
  run_cmd
      ->add_option("--events", o->events,
                   "Write the timeline as JSON lines\n(\"-\": standard output)")
      ->type_name("FILE")
      ->check(output_file());
  run_cmd
      ->add_option("--hud", o->hud,
                   "Size of the HUD drawn for the focus vessel\n(default 1280x1024)")
      ->type_name("WxH")
      ->check(size_in_pixels());
  run_cmd->add_flag("--quiet", o->filter.quiet,
                    "Show only the summary of each vessel at the end\n(the events file keeps "
                    "every event)");
  run_cmd
      ->add_option("--only", o->only,
                   "Show only these event types, separated by\ncommas (created, landed, key, "
                   "hud, ...; list\n--events lists them, docs/events.md too)")
      ->type_name("TYPES")
      ->check(event_type_list());
  run_cmd->add_flag("--no-hud", o->filter.no_hud, "Show no HUD rows");
  CLI::Option *progress = run_cmd->add_flag(
      "--progress", o->progress,
      "Show a progress line on standard error (by\ndefault shown when it is a terminal and "
      "the\nrun takes more than two seconds)");
  // With excludes, giving both flags is a usage error, so run() never has to choose between them.
  run_cmd->add_flag("--no-progress", o->no_progress, "Show no progress line")->excludes(progress);
  run_cmd->add_flag("--strict", o->strict,
                    "Make warnings errors: a line neither the\nmodule nor the host took, a "
                    "latitude beyond\n90 degrees, a vessel without RVEL or landed\nstatus, "
                    "a time acceleration too large for\nan exact touchdown");
  // The order of kRunParts becomes the order of o->parts, and with it the order in which the
  // parts' callbacks run.
  for (AddRunPart add : kRunParts) add(*run_cmd, o->parts);
  // The flight is deferred to this callback, as none of the options has its value while the
  // command is being set up.
  on_parsed(*run_cmd, cl, [&cl, o] { return run(cl, *o); });
}

// Nothing else in this file refers to add_run_command, which is static: this object hands it over.
const CommandRegistration kRunCommand{10, add_run_command};

}  // namespace vk::host
