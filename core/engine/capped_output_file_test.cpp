/*
 * Tests the capped writer against a scratch file with table-driven steps, and against a full pipe
 * whose blocked writes are broken by signals. Each case runs its steps in order on one writer and
 * checks the returned error text, position() after each step and the file's final bytes. Write
 * steps fill their bytes with a letter picked by the step's index, so the final bytes show which
 * step wrote them. The pipe fixture fills the pipe so that a write blocks, then a helper thread
 * either signals the writing thread or drains the pipe.
 */
#include "engine/capped_output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/scratch_file.h"

namespace korvane::engine {
namespace {

using testing::ScratchFile;

enum class Op { Write, WriteAll, SeekStart, SeekEnd, Position };

struct Step {
  Op op;
  std::int64_t amount;  // bytes to write, or the seek offset
  std::string error;    // empty when the step succeeds
  std::uint64_t position;  // position() afterwards
};

struct Case {
  const char* name;
  std::uint64_t limit;
  std::vector<Step> steps;
  std::string file;  // the file's bytes at the end
};

std::string run(CappedOutputFile& out, const Step& step, char fill) {
  // Only write steps carry bytes, and amount is cast to size_t, so write amounts must not be
  // negative.
  const std::string bytes(step.op == Op::Write || step.op == Op::WriteAll ? static_cast<std::size_t>(step.amount) : 0, fill);
  switch (step.op) {
    case Op::Write: {
      auto written = out.write(bytes);
      if (written) {
        // A short single write counts as a failure in these cases.
        EXPECT_EQ(*written, bytes.size());
      }
      return written ? "" : written.error().text;
    }
    case Op::WriteAll: {
      auto written = out.write_all(bytes);
      return written ? "" : written.error().text;
    }
    case Op::SeekStart:
    case Op::SeekEnd:
    case Op::Position: {
      auto reached = step.op == Op::SeekStart ? out.seek_from_start(static_cast<std::uint64_t>(step.amount))
                     : step.op == Op::SeekEnd ? out.seek_from_end(step.amount)
                                              : out.stream_position();
      if (reached) {
        // For seeks and queries, step.position is also the offset the call must return.
        EXPECT_EQ(*reached, step.position);
      }
      return reached ? "" : reached.error().text;
    }
  }
  // Reached only for an Op value outside the enumerators.
  return "unknown step";
}

constexpr const char* kFull = "output byte limit exceeded";
constexpr const char* kSeekPast = "output seek exceeds byte limit";

TEST(CappedOutputFileTest, WritesAndSeeksAgainstTheLimit) {
  // In the seek-from-end case, 30 bytes plus 71 reach 101, past the limit of 100, so the seek is
  // refused and position() stays 30 while the descriptor stands at 101. The next query therefore
  // fails too, and a seek of 70 from the end reaches exactly 100, which is allowed. In the
  // system-error case, 30 minus 31 is negative and lseek returns EINVAL.
  const Case cases[] = {
      {"a write that fits exactly, then one byte more",
       10,
       {{Op::WriteAll, 10, "", 10}, {Op::WriteAll, 1, kFull, 10}, {Op::Write, 1, kFull, 10}},
       std::string(10, 'a')},
      {"a write one byte too long writes nothing",
       10,
       {{Op::Write, 11, kFull, 0}, {Op::WriteAll, 11, kFull, 0}},
       ""},
      {"an empty write at the limit succeeds",
       5,
       {{Op::WriteAll, 5, "", 5}, {Op::WriteAll, 0, "", 5}},
       "aaaaa"},
      {"limit 0",
       0,
       {{Op::Write, 1, kFull, 0}, {Op::WriteAll, 1, kFull, 0}, {Op::SeekStart, 0, "", 0}, {Op::WriteAll, 0, "", 0}},
       ""},
      {"seeks to the limit and past it",
       50,
       {{Op::SeekStart, 50, "", 50}, {Op::SeekStart, 51, kSeekPast, 50}, {Op::SeekStart, 7, "", 7}},
       ""},
      {"after a seek back the room is measured from the new position",
       100,
       {{Op::WriteAll, 100, "", 100},
        {Op::SeekStart, 10, "", 10},
        {Op::WriteAll, 20, "", 30},
        {Op::Write, 70, "", 100},
        {Op::Write, 1, kFull, 100}},
       std::string(10, 'a') + std::string(20, 'c') + std::string(70, 'd')},
      {"seeks from the end and position queries",
       100,
       {{Op::WriteAll, 30, "", 30},
        {Op::SeekEnd, -10, "", 20},
        {Op::Position, 0, "", 20},
        {Op::SeekEnd, 0, "", 30},
        {Op::SeekEnd, 71, kSeekPast, 30},
        // The descriptor stands past the limit now; so does the query.
        {Op::Position, 0, kSeekPast, 30},
        {Op::SeekEnd, 70, "", 100}},
       std::string(30, 'a')},
      {"system errors pass unchanged",
       100,
       {{Op::WriteAll, 30, "", 30}, {Op::SeekEnd, -31, "Invalid argument (os error 22)", 30}},
       std::string(30, 'a')},
  };
  for (const auto& [name, limit, steps, file] : cases) {
    SCOPED_TRACE(name);
    ScratchFile scratch;
    CappedOutputFile out(scratch.file(), limit);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      // 'a' + i makes step 0 write 'a', step 2 'c' and step 3 'd', which the seek-back case's
      // expected bytes rely on.
      EXPECT_EQ(run(out, steps[i], static_cast<char>('a' + i)), steps[i].error);
      EXPECT_EQ(out.position(), steps[i].position);
    }
    // Seeks past the end write nothing, so the file holds only written bytes; the seek-only case
    // leaves it empty.
    EXPECT_EQ(scratch.contents(), file);
  }
}

TEST(CappedOutputFileTest, WriteErrorsLeaveThePositionAlone) {
  ScratchFile scratch;
  // A read-only descriptor on the scratch path makes write(2) fail with EBADF, while the limit
  // check passes because 1 byte fits under 100.
  File read_only(::open(scratch.path().c_str(), O_RDONLY | O_CLOEXEC));
  CappedOutputFile out(read_only, 100);
  EXPECT_EQ(out.write("x").error().text, "Bad file descriptor (os error 9)");
  EXPECT_EQ(out.write_all("x").error().os_code, EBADF);
  EXPECT_EQ(out.position(), 0u);
  EXPECT_TRUE(out.flush());
}

// A pipe that is full blocks the writer until a signal or a reader frees it;
// the handler is installed without SA_RESTART so the signal breaks the call
// with EINTR.
class InterruptedWriteTest : public ::testing::Test {
 protected:
  // Fills the pipe in non-blocking mode until write fails, then restores blocking mode so that the
  // test's write blocks.
  void SetUp() override {
    ASSERT_EQ(::pipe(fds_), 0);
    reader_ = File(fds_[0]);
    writer_ = File(fds_[1]);
    ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    const std::string chunk(4096, 'p');
    while (::write(fds_[1], chunk.data(), chunk.size()) > 0) {
    }
    ::fcntl(fds_[1], F_SETFL, 0);
    // sa_flags stays zero, so SA_RESTART is not set and a blocked write returns EINTR instead of
    // resuming.
    struct sigaction action {};
    action.sa_handler = [](int) { ++signals_; };
    ::sigaction(SIGUSR1, &action, &previous_);
    signals_ = 0;
  }
  // Restores the previous SIGUSR1 disposition so the handler does not outlive the test.
  void TearDown() override { ::sigaction(SIGUSR1, &previous_, nullptr); }

  // Signals `target` every few milliseconds until `done`, then empties the
  // pipe if asked to.
  std::thread interrupter(pthread_t target, std::atomic<bool>& done, int signals_before_draining) {
    return std::thread([this, target, &done, signals_before_draining] {
      // done is checked before each signal, so signalling stops once the main thread has its
      // result; reaching signals_before_draining drains the pipe and ends the thread.
      for (int sent = 0; !done; ++sent) {
        if (sent == signals_before_draining) {
          drain();
          return;
        }
        ::pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }

  void drain() {
    char buffer[65536];
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    while (::read(fds_[0], buffer, sizeof buffer) > 0) {
    }
  }

  int fds_[2] = {-1, -1};
  File reader_;
  File writer_;
  struct sigaction previous_ {};
  // Static because the captureless handler cannot capture the fixture, and atomic because the
  // handler updates it.
  static inline std::atomic<int> signals_{0};
};

TEST_F(InterruptedWriteTest, WriteReturnsEintr) {
  CappedOutputFile out(writer_, 1 << 20);
  std::atomic<bool> done = false;
  // 1000 signals before draining keeps the pipe full, so write is broken by a signal rather than
  // completing.
  std::thread thread = interrupter(::pthread_self(), done, 1000);
  auto written = out.write("x");
  done = true;
  thread.join();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().os_code, EINTR);
  EXPECT_EQ(out.position(), 0u);
}

TEST_F(InterruptedWriteTest, WriteAllRepeatsTheInterruptedCall) {
  CappedOutputFile out(writer_, 1 << 20);
  std::atomic<bool> done = false;
  // After 3 signals the thread drains the pipe; write_all retries each EINTR and then writes all
  // three bytes.
  std::thread thread = interrupter(::pthread_self(), done, 3);
  auto written = out.write_all("xyz");
  done = true;
  thread.join();
  EXPECT_TRUE(written) << written.error().text;
  // At least one signal arrived, so at least one call was actually interrupted.
  EXPECT_GE(signals_.load(), 1);
  EXPECT_EQ(out.position(), 3u);
}

}  // namespace
}  // namespace korvane::engine
