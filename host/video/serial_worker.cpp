/*
 * Passes jobs from the giver to one thread through a bounded queue. One mutex guards the queue,
 * running_ and failure_, and one condition variable tells both sides of each change. Once failure_
 * is set it stays, so later calls of Give and Drain rethrow it.
 */
#include "host/video/serial_worker.h"

namespace host {

SerialWorker::SerialWorker(size_t depth)
    : depth_(depth), thread_([this](std::stop_token stop) { Run(stop); }) {}

SerialWorker::~SerialWorker() {
  std::unique_lock lock(mutex_);
  // Emptied before the stop is requested: after a stop the wait in Run still returns true while
  // jobs are queued, and they would run.
  jobs_.clear();
  thread_.request_stop();
  changed_.notify_all();
  lock.unlock();
  thread_.join();
}

void SerialWorker::Give(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return failure_ || jobs_.size() < depth_; });
  ThrowFailure();
  jobs_.push_back(std::move(job));
  changed_.notify_all();
}

void SerialWorker::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return failure_ || (jobs_.empty() && !running_); });
  ThrowFailure();
}

void SerialWorker::ThrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void SerialWorker::Run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (changed_.wait(lock, stop, [this] { return !jobs_.empty(); })) {
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    changed_.notify_all();  // room for one more
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    running_ = false;
    if (failure) {
      failure_ = failure;
      jobs_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace host
