/*
 * Runs each check on each target in a child process and turns what the child wrote, and how it
 * ended, into an Outcome. run_check is the child's side: it calls the check and sends the result
 * as lines on a channel, after any seeds the check announced. validate is the parent's side: it
 * starts the child with a new token and has read_report weigh the lines against the end of the
 * process. The status line goes last and marks the report as whole; a child that ends without it
 * cannot pass.
 */
#include "host/validate/validator.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <random>
#include <sstream>

#include "host/validate/checks.h"
#include "host/validate/child_process.h"

namespace vk::validate {

// find_check and validate hand out pointers into this list, so it must not change once they have
// been called.
const std::vector<Check> &checks() {
  return host::registered<Check>().entries();
}

// Ids are compared exactly, case included; null means that there is no such check.
const Check *find_check(const std::string &id) {
  for (const Check &c : checks())
    if (id == c.id) return &c;
  return nullptr;
}

// These words are also the wire format: report sends them and read_report matches them through
// this same function.
const char *status_name(Status s) {
  switch (s) {
    case Status::Passed:
      return "passed";
    case Status::Failed:
      return "failed";
    case Status::Skipped:
      return "skipped";
    case Status::Crashed:
      return "crashed";
  }
  return "?";
}

// Consecutive seeds from the base: seed 100, strictness 3 and 20 per strictness give 100 to 159. A
// strictness of 0 gives none, so a check that loops over them runs no trial.
std::vector<std::uint64_t> Context::seeds(int per_strictness) const {
  std::vector<std::uint64_t> out;
  for (int i = 0; i < settings.strictness * per_strictness; ++i) out.push_back(settings.seed + i);
  return out;
}

namespace {

// The child's report travels as lines "token field text", with backslashes, line feeds and
// carriage returns in the text escaped, so that a line is a field whatever the system's line
// ends. The token is the check's own, handed to the child on its standard input and read
// before the module is loaded: a line without it was not written by the check.
void send(std::FILE *channel, const std::string &token, const char *field,
          const std::string &text) {
  std::string line = token + " " + field;
  line += ' ';
  for (char ch : text) {
    // The backslash itself must be escaped, or a text holding a backslash and an n would come back
    // as a line feed.
    if (ch == '\\')
      line += "\\\\";
    else if (ch == '\n')
      line += "\\n";
    else if (ch == '\r')
      line += "\\r";
    else
      line += ch;
  }
  line += '\n';
  std::fputs(line.c_str(), channel);
  // Flushing each line gets an announced seed out of this process's buffer before the module runs;
  // a crash would lose it otherwise.
  std::fflush(channel);
}

std::string unescape(const std::string &s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char next = s[++i];
    // Any letter other than n and r stands for itself, which also turns a doubled backslash back
    // into one.
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

void report(std::FILE *channel, const std::string &token, const Outcome &o) {
  send(channel, token, "reason", o.reason);
  send(channel, token, "advice", o.advice);
  for (const std::string &n : o.notes) send(channel, token, "note", n);
  send(channel, token, "status", status_name(o.status));  // last: the report is whole
}

// A token no module can guess: 128 random bits, in hex.
std::string new_token() {
  std::random_device random;
  std::string token;
  char hex[9];
  for (int i = 0; i < 4; ++i) {
    // Padding to eight digits keeps leading zeros, so the token has 32 characters whatever the
    // numbers drawn.
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
    token += hex;
  }
  return token;
}

std::string quantity(long long bytes) {
  return std::to_string(bytes) + " bytes";
}

// How a child that did not report ended.
std::string crash_reason(const host::platform::ProcessEnd &end, const Settings &settings) {
  // The order decides the wording: a child that overran its time is described as such even if a
  // crash is recorded for it too.
  if (!end.started) return "the check's child process did not start: " + end.error;
  if (end.timed_out)
    return "did not finish within " + std::to_string(static_cast<int>(settings.time_limit)) +
           " s (hung, or far too slow)";
  if (end.stopped) return "stopped: validation was interrupted";
  if (!end.crash.empty()) return "ended by " + end.crash;
  return "exited with status " + std::to_string(end.exit_code) +
         " before reporting (a sanitizer or the module ended the process)";
}

// The verdicts are tried in order: lines without the token, processes left running, a whole report
// with exit status 0, and last a crash. The first two are failures even when the check itself
// passed.
Outcome read_report(const host::platform::ProcessEnd &end, const Settings &settings,
                    const std::string &token) {
  Outcome o;
  bool whole = false;
  int forged = 0;
  std::string first_forged;
  std::istringstream in(end.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a text-mode standard output
    if (line.compare(0, token.size() + 1, token + " ") != 0) {
      if (!forged++) first_forged = line.substr(0, 80);
      continue;
    }
    line.erase(0, token.size() + 1);
    std::size_t sp = line.find(' ');
    std::string field = line.substr(0, sp),
                text = sp == std::string::npos ? "" : unescape(line.substr(sp + 1));
    // Each seed line replaces the one before, so the seed kept is that of the trial running when
    // the child ended.
    if (field == "seed") {
      o.has_seed = true;
      o.seed = std::strtoull(text.c_str(), nullptr, 10);
    } else if (field == "reason") {
      o.reason = text;
    } else if (field == "advice") {
      o.advice = text;
    } else if (field == "note") {
      o.notes.push_back(text);
    } else if (field == "status") {
      whole = true;
      // Crashed is not accepted from the child: only the parent, which sees how the process ended,
      // gives that verdict.
      for (Status s : {Status::Passed, Status::Failed, Status::Skipped})
        if (text == status_name(s)) o.status = s;
    }
  }
  if (end.out_dropped > 0)
    o.notes.push_back("the report channel carried " + quantity(end.out_dropped) +
                      " more than the " + quantity(static_cast<long long>(end.out.size())) +
                      " kept");
  if (end.err_dropped > 0)
    o.notes.push_back("the check's child wrote " +
                      quantity(end.err_dropped + static_cast<long long>(end.err.size())) +
                      " to its standard error; the first " + quantity(end.err_dropped) +
                      " were dropped, the rest passed on");
  // Builds a failure that overrides the check's own result. The notes gathered so far are kept,
  // and a result other than passed is added as a note, so that it is not lost.
  auto failure = [&](std::string reason, std::string advice) {
    Outcome f = Outcome::failed(std::move(reason), std::move(advice));
    f.notes = o.notes;
    if (whole && o.status != Status::Passed)
      f.notes.push_back(std::string("the check itself ") + status_name(o.status) +
                        (o.reason.empty() ? "" : ": " + o.reason));
    return f;
  };
  // A child that was timed out or stopped is not judged by its stray lines, so the way it ended
  // still shows in the verdict or in a note below.
  if (forged && !end.timed_out && !end.stopped)
    return failure(std::to_string(forged) + (forged == 1 ? " line" : " lines") +
                       " on the report channel without the check's token: something "
                       "else in the child (the module) wrote to it, first \"" +
                       first_forged + "\"",
                   "write nothing to file descriptors the module did not open itself");
  if (!end.left_behind.empty()) {
    // Names at most three processes: with five left behind, three are listed, followed by "; and 2
    // more".
    std::string which = end.left_behind.front();
    for (std::size_t i = 1; i < end.left_behind.size() && i < 3; ++i)
      which += "; " + end.left_behind[i];
    if (end.left_behind.size() > 3)
      which += "; and " + std::to_string(end.left_behind.size() - 3) + " more";
    const bool one = end.left_behind.size() == 1;
    Outcome f = failure(std::to_string(end.left_behind.size()) + (one ? " process" : " processes") +
                            " started during the check " + (one ? "was" : "were") +
                            " still running when it ended (ended since): " + which,
                        "start no processes from a module, or wait for each one to end before "
                        "the callback that started it returns");
    // This failure takes the place of a crash verdict, so the way the child ended is kept as a
    // note.
    if (!(whole && end.exited && end.exit_code == 0))
      f.notes.push_back(crash_reason(end, settings));
    return f;
  }
  // Both conditions matter: a process can send its whole report and still die or exit with an
  // error while shutting down, which counts as a crash.
  if (whole && end.exited && end.exit_code == 0) return o;
  Outcome crash;
  crash.status = Status::Crashed;
  crash.has_seed = o.has_seed;
  crash.seed = o.has_seed ? o.seed : settings.seed;
  crash.reason = crash_reason(end, settings);
  crash.advice = "replay this check alone with the seed given, under a debugger or the asan build";
  return crash;
}

}  // namespace

// Must be called before a trial touches the module, or a crash would be put down to the previous
// seed. Without a channel it does nothing.
void Context::announce(std::uint64_t seed) const {
  if (channel) send(channel, token, "seed", std::to_string(seed));
}

// An exception is a failure of the check.
void run_check(const Check &check, const Target &target, const Settings &settings,
               std::FILE *channel, const std::string &token) {
  Context context(target, settings);
  context.channel = channel;
  context.token = token;
  Outcome o;
  try {
    // Only exceptions derived from std::exception become a failure here; any other leaves this
    // function before the report is sent.
    o = check.run(context);
  } catch (const std::exception &e) {
    o = Outcome::failed(std::string("stopped by an error: ") + e.what(),
                        "the host refused what the module did; see the error");
  }
  report(channel, token, o);
}

std::vector<Finding> validate(const std::vector<Target> &targets, const Settings &settings,
                              const std::string &only,
                              const std::function<void(const Finding &)> &progress,
                              const std::function<bool()> &stop) {
  std::vector<Finding> out;
  for (const Target &target : targets) {
    for (const Check &check : checks()) {
      // An empty filter runs every check; an id that matches none gives an empty list, not an
      // error.
      if (!only.empty() && only != check.id) continue;
      if (stop && stop()) return out;
      auto start = std::chrono::steady_clock::now();
      // With a new token for each child, lines from a process of an earlier check do not pass for
      // this one's.
      const std::string token = new_token();
      host::platform::ProcessEnd end = run_in_child(check, target, settings, token, stop);
      if (end.stopped) return out;  // not finished: not a finding
      // The finding points to the caller's target, so the targets must outlive the returned list.
      Finding f{&target, &check, read_report(end, settings, token)};
      // Set after read_report, which builds a fresh Outcome; the time covers starting the child,
      // running it and reading its report.
      f.outcome.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (progress) progress(f);
      out.push_back(std::move(f));
    }
  }
  return out;
}

}  // namespace vk::validate
