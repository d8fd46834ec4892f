// Reading input files and writing output files safely.
#include "host/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/file.h>
#endif

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <random>

#include "host/base/input_error.h"

// What Windows lacks of the POSIX file interface: no links to refuse, descriptors not
// inherited by default, no owners or groups; a synced file is a committed one.
#ifdef _WIN32
#include <io.h>
#define O_NOFOLLOW 0
#define O_CLOEXEC 0
#define O_NONBLOCK 0
#define O_NOCTTY 0
#define O_DIRECTORY 0
#define fsync _commit
#else
#define O_BINARY 0
#endif

namespace vk::host {

namespace {

std::string error_text(int err) {
  return std::strerror(err);
}

// Temporary files not yet committed, as plain buffers that a signal handler can read.
constexpr std::size_t kMaxTemporaries = 32;
char g_temporaries[kMaxTemporaries][PATH_MAX];
volatile std::sig_atomic_t g_temporary_used[kMaxTemporaries];

int remember_temporary(const std::string &path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < kMaxTemporaries; ++i)
    if (!g_temporary_used[i]) {
      std::memcpy(g_temporaries[i], path.c_str(), path.size() + 1);
      g_temporary_used[i] = 1;
      return static_cast<int>(i);
    }
  return -1;
}

void forget_temporary(const std::string &path) {
  for (std::size_t i = 0; i < kMaxTemporaries; ++i)
    if (g_temporary_used[i] && path == g_temporaries[i]) g_temporary_used[i] = 0;
}

// Whether the user may write a file by its permission bits: the owner's when the file is
// theirs, else the group's when it is one of theirs, else everyone's. Root is held to the
// same bits, so that a file made read-only stays as it is.
bool writable_by_mode(const struct stat &st) {
#ifdef _WIN32
  return st.st_mode & S_IWRITE;
#else
  if (st.st_uid == ::geteuid()) return st.st_mode & S_IWUSR;
  gid_t groups[256];
  int n = ::getgroups(256, groups);
  bool member = st.st_gid == ::getegid();
  for (int i = 0; i < n && !member; ++i) member = groups[i] == st.st_gid;
  return st.st_mode & (member ? S_IWGRP : S_IWOTH);
#endif
}

// The file a target names: a symlink is followed to the file it points at, so that the
// file is replaced and not the link.
std::filesystem::path resolve(const std::filesystem::path &target) {
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    std::filesystem::path real = std::filesystem::weakly_canonical(target, ec);
    if (!ec) return real;
  }
  return target;
}

constexpr char kSuffixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kSuffixLength = 12;

// Twelve letters and digits from the system's randomness.
std::string random_suffix() {
  std::random_device random;
  std::string s;
  for (std::size_t i = 0; i < kSuffixLength; ++i) s += kSuffixDigits[random() % 36];
  return s;
}

std::string temporary_prefix(const std::filesystem::path &target) {
  return "." + target.filename().string() + ".tmp-";
}

// Locks a temporary file as its writer's: a lock that ends with the writer, however it ends.
bool lock_temporary(int fd) {
#ifdef _WIN32
  (void)fd;  // an open file cannot be removed there: being open is its lock
  return true;
#else
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

// Whether the open file fd is still the file of that name. On Windows an open file cannot be
// removed, so it is; its stat there has no inode numbers to compare it by.
bool still_named(int fd, const std::filesystem::path &name) {
#ifdef _WIN32
  (void)fd;
  (void)name;
  return true;
#else
  struct stat mine {
  }, named{};
  return ::fstat(fd, &mine) == 0 && ::stat(name.string().c_str(), &named) == 0 &&
         mine.st_ino == named.st_ino && mine.st_dev == named.st_dev;
#endif
}

// Removes the temporary files of target that no writer holds: those of a writer that was
// killed. Only names of the exact pattern the writer gives are touched.
void remove_stale_temporaries(const std::filesystem::path &target) {
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const std::string prefix = temporary_prefix(target);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + kSuffixLength ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of(kSuffixDigits, prefix.size()) != std::string::npos)
      continue;
    std::error_code kind;
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
    int fd = ::open(it->path().string().c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (lock_temporary(fd)) {
      ::close(fd);
      std::filesystem::remove(it->path(), kind);
    } else {
      ::close(fd);
    }
  }
}

}  // namespace

std::string read_input_file(const std::filesystem::path &file, const std::string &what) {
  auto fail = [&](const std::string &why) { throw InputError(file.string(), 0, why); };
  // Non-blocking, so that opening a pipe with no writer does not wait for one.
  int fd = ::open(file.string().c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) fail("cannot read the " + what + ": " + error_text(errno));
  struct stat st {};
  std::string text;
  std::string problem;
  if (::fstat(fd, &st) != 0)
    problem = "cannot read the " + what + ": " + error_text(errno);
  else if (S_ISDIR(st.st_mode))
    problem = "the " + what + " is a folder";
  else if (!S_ISREG(st.st_mode))
    problem = "the " + what + " is not a regular file";
  else if (static_cast<std::uintmax_t>(st.st_size) > kInputFileLimit)
    problem = "the " + what + " is larger than " + std::to_string(kInputFileLimit >> 20) + " MiB";
  if (problem.empty()) {
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        problem = "cannot read the " + what + ": " + error_text(errno);
        break;
      }
      if (got == 0) break;
      text.append(buf, static_cast<std::size_t>(got));
      if (text.size() > kInputFileLimit) {  // it grew while being read
        problem =
            "the " + what + " is larger than " + std::to_string(kInputFileLimit >> 20) + " MiB";
        break;
      }
    }
  }
  ::close(fd);
  if (!problem.empty()) fail(problem);
  return text;
}

std::string output_file_problem(const std::filesystem::path &file) {
  if (file.empty()) return "no file named";
  if (file == "-") return "";
  std::filesystem::path target = resolve(file);
  struct stat st {};
  if (::stat(target.string().c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (S_ISREG(st.st_mode) &&
        (!writable_by_mode(st) || ::access(target.string().c_str(), W_OK) != 0))
      return "is a file you may not write";
    return "";
  }
  if (errno != ENOENT) return error_text(errno);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    return "is in a folder that does not exist (" + folder.string() + ")";
  if (::access(folder.string().c_str(), W_OK) != 0) return "is in a folder you may not write";
  return "";
}

OutputFile::OutputFile(std::filesystem::path target, std::string what)
    : target_(std::move(target)), what_(std::move(what)) {
  if (std::string problem = output_file_problem(target_); !problem.empty())
    fail(problem == "no file named" ? "no file named for the " + what_ : problem);
  if (target_ == "-") {
    fd_ = STDOUT_FILENO;
    straight_ = true;
    return;
  }
  std::filesystem::path real = resolve(target_);
  struct stat st {};
  bool exists = ::stat(real.string().c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe: written into. A pipe without a reader is an error, not a wait.
    fd_ = ::open(real.string().c_str(), O_WRONLY | O_BINARY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) fail("cannot write: " + error_text(errno));
#ifndef _WIN32
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
#endif
    straight_ = true;
    return;
  }
  std::filesystem::path folder = real.parent_path();
  remove_stale_temporaries(real);
  // Only the user may read the temporary file until it takes the target's place.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    std::filesystem::path temp = folder / (temporary_prefix(real) + random_suffix());
    fd_ = ::open(temp.string().c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_BINARY, 0600);
    if (fd_ < 0 && errno != EEXIST) fail("cannot write in its folder: " + error_text(errno));
    if (fd_ < 0) continue;
    // Locked, and still the file of that name: another writer's clearing may have taken
    // it between its creation and the lock.
    if (!lock_temporary(fd_) || !still_named(fd_, temp)) {
      ::close(fd_);
      fd_ = -1;
      continue;
    }
    temp_ = temp;
  }
  if (fd_ < 0) fail("cannot create a temporary file in its folder");
  remember_temporary(temp_.string());
  if (exists) {
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
  } else {
#ifndef _WIN32
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
#endif
  }
  replaces_ = exists;
  target_ = real;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  if (!temp_.empty()) {
    ::unlink(temp_.string().c_str());
    forget_temporary(temp_.string());
  }
}

void OutputFile::fail(const std::string &why) {
  throw InputError(target_ == "-" ? "standard output" : target_.string(), 0,
                   "cannot write the " + what_ + ": " + why);
}

void OutputFile::write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= (1u << 16)) flush();
}

void OutputFile::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(error_text(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void OutputFile::commit() {
  finish_writing();
  take_place();
}

void OutputFile::finish_writing() {
  if (fd_ < 0 || finished_) return;
  flush();
  if (straight_) return;
#ifndef _WIN32
  // The new file takes the old one's mode and owner.
  if (replaces_ && ::fchown(fd_, owner_, group_) != 0) {
    // Not the user's to give away: the file stays the user's own, as with any write.
  }
  if (::fchmod(fd_, mode_) != 0) fail(error_text(errno));
#endif
  if (::fsync(fd_) != 0) fail(error_text(errno));
  finished_ = true;
#ifdef _WIN32
  // An open file cannot be renamed there; being open was its lock.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(error_text(errno));
#endif
  // Elsewhere it stays open, and so locked, until it has taken the target's place: another
  // writer of the same target clears only temporaries no writer holds.
}

void OutputFile::take_place() {
  if (straight_ || temp_.empty()) return;
  std::error_code ec;  // replaces the target on every system
  std::filesystem::rename(temp_, target_, ec);
  if (ec) fail(ec.message());
  forget_temporary(temp_.string());
  temp_.clear();
  // Synced and in its place: a close that fails now loses nothing, so it is no failure.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
#ifndef _WIN32
  // The rename itself is made durable with the folder.
  std::filesystem::path folder = target_.parent_path();
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
#endif
}

namespace {
OutputBatch *g_batch = nullptr;
}  // namespace

OutputBatch::OutputBatch() : outer_(g_batch) {
  g_batch = this;
}

OutputBatch::~OutputBatch() {
  g_batch = outer_;
}

void OutputBatch::adopt(std::unique_ptr<OutputFile> file) {
  if (file) files_.push_back(std::move(file));
}

void OutputBatch::commit() {
  for (auto &f : files_) f->finish_writing();
  for (auto &f : files_) f->take_place();
  files_.clear();
}

void commit_output(std::unique_ptr<OutputFile> file) {
  if (!file) return;
  if (g_batch) {
    file->finish_writing();
    g_batch->adopt(std::move(file));
  } else {
    file->commit();
  }
}

void write_output_file(const std::filesystem::path &file, const std::string &what,
                       std::string_view text) {
  auto out = std::make_unique<OutputFile>(file, what);
  out->write(text);
  commit_output(std::move(out));
}

void remove_temporary_files() {
  for (std::size_t i = 0; i < kMaxTemporaries; ++i)
    if (g_temporary_used[i]) ::unlink(g_temporaries[i]);
}

}  // namespace vk::host
