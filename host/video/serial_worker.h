#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

// Runs jobs on a thread of its own, one after another in the order given, so
// that the giver goes on while they run. At most `depth` wait: giving more
// waits for room. An exception from a job is thrown to the giver at each call
// after it, and the jobs after it are dropped.
class SerialWorker {
 public:
  explicit SerialWorker(size_t depth);
  // Drops the jobs that wait and ends once the running one has.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void Give(std::function<void()> job);
  // Waits until every job given has run.
  void Drain();

 private:
  void Run(std::stop_token stop);
  void ThrowFailure();

  const size_t depth_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;
  std::exception_ptr failure_;
  std::jthread thread_;  // last: it starts once the rest is made
};

}  // namespace host
