/*
 * Checks a worker that runs queued jobs one at a time on another thread, using promises to hold
 * jobs at a known point so that order, failure and a full queue can be seen.
 */
#include "host/video/serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

namespace host {
namespace {

TEST(SerialWorker, RunsTheJobsInTheOrderGivenOffTheGiversThread) {
  std::vector<int> ran;
  std::atomic<bool> elsewhere = true;
  SerialWorker worker(2);
  for (int i = 0; i < 50; ++i)
    worker.Give([&, i, giver = std::this_thread::get_id()] {
      // No lock guards `ran`: the jobs must not overlap, and it is read only after Drain.
      ran.push_back(i);
      if (std::this_thread::get_id() == giver) elsewhere = false;
    });
  worker.Drain();
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_TRUE(elsewhere);
}

TEST(SerialWorker, AFailureDropsTheJobsAfterItAndIsThrownAtEachCallAfter) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool ranAfter = false;
  SerialWorker worker(4);
  // The job waits for `release` so that the second is queued before the failure; otherwise that
  // Give could itself throw.
  worker.Give([released] {
    released.wait();
    throw std::runtime_error("disk full");
  });
  worker.Give([&] { ranAfter = true; });
  release.set_value();
  EXPECT_THROW(worker.Drain(), std::runtime_error);
  EXPECT_THROW(worker.Give([] {}), std::runtime_error);
  EXPECT_FALSE(ranAfter);
}

TEST(SerialWorker, GivingWaitsWhileTheQueueIsFull) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> given = 0;
  SerialWorker worker(1);
  auto giver = std::async(std::launch::async, [&] {
    // `given` goes up only after Give returns, so it counts accepted jobs, not attempts.
    for (int i = 0; i < 3; ++i, ++given) worker.Give([released] { released.wait(); });
  });
  // One runs and one waits: the third is held back until they go.
  while (given < 2) std::this_thread::yield();
  EXPECT_EQ(giver.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(given, 2);
  release.set_value();
  // Waiting for the giver first makes sure the third job is in before Drain.
  giver.get();
  worker.Drain();
  EXPECT_EQ(given, 3);
}

}  // namespace
}  // namespace host
