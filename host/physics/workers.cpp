/*
 * Hands one job at a time to waiting helper threads. run_parts publishes it under the mutex and
 * does part 0 itself, while each serve loop copies its own run and calls the job unlocked. The
 * last helper to finish wakes the caller, so the job object need only outlive that call.
 */
#include "host/physics/workers.h"

namespace vk::host {

Workers::Workers(int threads) {
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  for (int k = 1; k < threads; ++k) helpers_.emplace_back([this, k] { serve(k); });
}

Workers::~Workers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread &t : helpers_) t.join();
}

void Workers::part(int k, std::size_t &begin, std::size_t &end) const {
  const std::size_t t = static_cast<std::size_t>(threads());
  // Rounding down at shared bounds leaves no gap or overlap: 10 items on 4 threads split at 0, 2,
  // 5, 7 and 10.
  begin = n_ * static_cast<std::size_t>(k) / t;
  end = n_ * static_cast<std::size_t>(k + 1) / t;
}

void Workers::run_parts(std::size_t n, Call call, void *job) {
  if (helpers_.empty()) return call(job, 0, 0, n);
  {
    std::lock_guard lock(mutex_);
    n_ = n;
    call_ = call;
    job_ = job;
    pending_ = static_cast<int>(helpers_.size());
    ++generation_;
  }
  start_.notify_all();
  std::size_t begin, end;
  part(0, begin, end);
  call(job, 0, begin, end);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
}

void Workers::serve(int k) {
  unsigned long seen = 0;
  for (;;) {
    std::size_t begin, end;
    Call call;
    void *job;
    {
      std::unique_lock lock(mutex_);
      // Comparing generations ignores spurious wake-ups and still catches a job published before
      // this helper began waiting.
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      part(k, begin, end);
      call = call_;
      job = job_;
    }
    call(job, k, begin, end);
    std::lock_guard lock(mutex_);
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace vk::host
