// A fixed set of threads that share out one job at a time: the items 0 to n - 1 in as many
// runs of neighbouring items as there are threads, the calling thread taking the first. Made
// once and kept, it allocates nothing per job.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace vk::host {

class Workers {
 public:
  // threads in all, the caller's included; 0 or less: one per processor.
  explicit Workers(int threads);
  ~Workers();
  Workers(const Workers &) = delete;
  Workers &operator=(const Workers &) = delete;

  int threads() const { return static_cast<int>(helpers_.size()) + 1; }

  // Calls job(part, begin, end) on the threads, part 0 on this one, for runs [begin, end)
  // that cover [0, n); returns when all are done.
  template <class Job>
  void run(std::size_t n, Job &job) {
    run_parts(
        n,
        [](void *j, int part, std::size_t b, std::size_t e) {
          (*static_cast<Job *>(j))(part, b, e);
        },
        &job);
  }

 private:
  using Call = void (*)(void *, int, std::size_t, std::size_t);
  void run_parts(std::size_t n, Call call, void *job);
  void part(int k, std::size_t &begin, std::size_t &end) const;
  void serve(int k);

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  unsigned long generation_ = 0;  // of the job being run
  int pending_ = 0;               // helpers not yet done with it
  bool stopping_ = false;
  std::size_t n_ = 0;
  Call call_ = nullptr;
  void *job_ = nullptr;
};

}  // namespace vk::host
