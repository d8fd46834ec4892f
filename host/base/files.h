// Input files read whole within a size limit, and output files written whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk::host {

// The largest input file (scenario, script, class, mesh, solar system) the host reads.
inline constexpr std::uintmax_t kInputFileLimit = 64u << 20;

// The whole file. Throws InputError (line 0) naming it when it is missing, not a regular
// file (a folder, a device, a pipe) or larger than kInputFileLimit; `what` names it
// ("scenario file").
std::string read_input_file(const std::filesystem::path &file, const std::string &what);

// A file written whole or not at all, as of commit().
// - A regular file, or one that does not exist yet, is written to a temporary file of an
//   unpredictable name in its folder, created exclusively without following a symlink,
//   synced, then renamed over the target, which keeps the old target's mode and owner.
//   The temporary file is locked until it has taken the target's place; one left by a killed writer
//   of the same target (".NAME.tmp-" and twelve letters or digits, unlocked) is removed when the
//   target is next written.
// - A target that is not a regular file (a device, a pipe) is written straight into.
// - "-" is standard output.
// Throws InputError (line 0) naming the target when it is empty, a folder, in a folder that
// does not exist, or a file the user may not write (by its permission bits, also for root);
// and when a write fails (a full disk), in which case the old target is kept.
class OutputFile {
 public:
  OutputFile(std::filesystem::path target, std::string what);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  void write(std::string_view text);
  void commit();
  // commit() in two steps: the file written out and synced (which is where a full disk
  // shows), then moved into the target's place.
  void finish_writing();
  void take_place();
  const std::filesystem::path &target() const { return target_; }

 private:
  void flush();
  [[noreturn]] void fail(const std::string &why);
  std::filesystem::path target_, temp_;
  std::string what_, buffer_;
  int fd_ = -1;
  bool straight_ = false;                         // written into the target itself
  bool finished_ = false;                         // written out and synced
  bool replaces_ = false;                         // a regular file exists at the target
  unsigned mode_ = 0600, owner_ = 0, group_ = 0;  // what the written file is given
};

// While an OutputBatch lives, write_output_file writes each file out but leaves it beside
// its target until commit(), so that a group of outputs (a run's) is written all or none:
// a failure before commit() removes every file of the batch. Files it adopts join it.
class OutputBatch {
 public:
  OutputBatch();
  ~OutputBatch();
  OutputBatch(const OutputBatch &) = delete;
  OutputBatch &operator=(const OutputBatch &) = delete;

  void adopt(std::unique_ptr<OutputFile> file);
  // Every file synced first, then each moved into its target's place.
  void commit();

 private:
  std::vector<std::unique_ptr<OutputFile>> files_;
  OutputBatch *outer_;
};

// Commits file now, or with the OutputBatch that lives.
void commit_output(std::unique_ptr<OutputFile> file);

// text as the whole of file.
void write_output_file(const std::filesystem::path &file, const std::string &what,
                       std::string_view text);

// Why a file named as an output could not be written, or empty: the checks of OutputFile.
std::string output_file_problem(const std::filesystem::path &file);

// Removes the temporary files of outputs not yet committed. Safe in a signal handler.
void remove_temporary_files();

}  // namespace vk::host
