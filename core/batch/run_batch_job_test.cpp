/*
 * Tests of run_batch_job that copy fixture workbooks into a scratch folder through JobRun and
 * record every event, with the thread that sent it, through Recorder. They check the report's
 * order and totals, and that each workbook's events arrive start, steps, done on a single thread.
 * They also cover stopping, output names taken by two queued workbooks, destinations refused
 * before any file is touched, and removal of the folders a run made when nothing was shrunk. The
 * last tests cover exceptions thrown by the sink, a workbook that outgrows its memory account, and
 * a sweep that refuses process allocations one at a time.
 */
#include "batch/run_batch_job.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "testing/raw_zip.h"
#include "testing/scratch_dir.h"
#include "vocabulary/memory_account.h"

namespace korvane::batch {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ScratchDir;

// add_all_fixtures copies every entry of this folder, so any fixture placed here joins the first
// test and must come out shrunk or unchanged, never failed.
const fs::path kFixtures = fs::path(KORVANE_SOURCE_DIR) / "core/testing/fixtures";

// One event as a test reads it, with the thread that sent it.
struct Seen {
  std::thread::id thread;
  char kind;  // 's' start, 'p' step, 'd' done
  fs::path path;
  // Only step events set `fraction`, and only done events set `done` and `total`; the other kinds
  // leave them at zero.
  double fraction = 0;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

// A sink that records every event; `on_start` runs on the worker's thread.
struct Recorder {
  std::mutex mutex;
  std::vector<Seen> seen;
  std::function<void(const fs::path&)> on_start;
  // The lambda captures `this`; the mutex makes Recorder neither copyable nor movable, so the sink
  // always writes to the recorder that made it.
  EventSink sink = [this](const ProgressEvent& event) { record(event); };

  // Runs on whichever thread sends the event, so only the push into `seen` is locked; `on_start`
  // runs outside the lock, before the entry is stored.
  void record(const ProgressEvent& event) {
    // Events are the front end's work, never charged to a workbook.
    EXPECT_EQ(current_memory_account(), nullptr);
    // Begins as a start entry with an empty path; the start branch only fills in the path, while
    // the other branches replace the whole entry but keep the thread.
    Seen entry{std::this_thread::get_id(), 's', {}};
    if (const auto* start = std::get_if<StartEvent>(&event)) {
      entry.path = start->path;
      if (on_start) on_start(start->path);
    } else if (const auto* step = std::get_if<StepEvent>(&event)) {
      entry = {entry.thread, 'p', step->path, step->fraction};
    } else {
      const auto& done = std::get<DoneEvent>(event);
      // The done event carries a pointer to the finished report, and the path is taken from it.
      entry = {entry.thread, 'd', done.report->path, 0, done.done, done.total};
    }
    const std::lock_guard lock(mutex);
    seen.push_back(entry);
  }

  // Reads `seen` without the lock, so tests call it only after run_batch_job has returned; entries
  // keep the order in which they were recorded.
  std::vector<Seen> of(const fs::path& path) {
    std::vector<Seen> events;
    for (const Seen& entry : seen) {
      if (entry.path == path) events.push_back(entry);
    }
    return events;
  }
};

// Members initialise in declaration order, so `in` and `out` come from `dir` and `options` from
// `out`; `out` is never created here, so the run makes it and may remove it again.
struct JobRun {
  ScratchDir dir;
  fs::path in = dir / "in";
  fs::path out = dir / "out";
  BatchOptions options{out};
  Recorder events;

  JobRun() {
    fs::create_directories(in);
    // A fraction of 0 lets any saving at all publish a copy; tests that want every workbook
    // unchanged raise it to 1.0.
    options.min_saving_fraction = 0;
  }
  // `as` may name subfolders, e.g. "a/Book.xlsx" creates in/a and copies the fixture there under
  // the new name.
  fs::path add(const std::string& fixture, const std::string& as = "") {
    const fs::path target = in / (as.empty() ? fixture : as);
    fs::create_directories(target.parent_path());
    fs::copy_file(kFixtures / fixture, target);
    return target;
  }
  void add_all_fixtures() {
    for (const auto& entry : fs::directory_iterator(kFixtures)) add(entry.path().filename());
  }
  Result<BatchReport> run(std::vector<fs::path> paths, unsigned workers = 2) {
    return run_batch_job(paths, options, events.sink, workers);
  }
};

// A missing folder gives an empty set, so a destination that the run removed compares equal to
// "nothing published".
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Same rule as bytes_saved in the run: a copy that grew counts as 0 saved, not as a wrapped-around
// difference.
std::uint64_t saved(const FileReport& file) {
  return file.before_bytes > file.after_bytes ? file.before_bytes - file.after_bytes : 0;
}

// Runs the whole fixture folder on 1 worker and on 3, each time in a fresh scratch folder.
TEST(RunBatchJobTest, EachWorkbookOnOneWorkerWithItsEventsInOrder) {
  for (const unsigned workers : {1u, 3u}) {
    JobRun run;
    run.add_all_fixtures();
    const std::size_t count = names_in(run.in).size();
    auto report = run.run({run.in}, workers);
    ASSERT_TRUE(report.ok()) << report.error().display();

    ASSERT_EQ(report->files.size(), count);
    std::uint64_t before = 0, after = 0;
    std::set<std::string> published;
    for (std::size_t i = 0; i < report->files.size(); ++i) {
      const FileReport& file = report->files[i];
      EXPECT_NE(file.outcome.kind, Outcome::Kind::Failed) << file.path << ": " << file.outcome.text;
      if (file.outcome.kind == Outcome::Kind::Shrunk) published.insert(fs::path(file.path).filename());
      before += file.before_bytes;
      after += file.after_bytes;
      if (i > 0) {
        // Only the descending order of savings is checked here; the path order among equal savings
        // is not.
        EXPECT_GE(saved(report->files[i - 1]), saved(file)) << "most bytes saved first";
      }
    }
    EXPECT_EQ(report->total_before_bytes, before);
    EXPECT_EQ(report->total_after_bytes, after);
    EXPECT_EQ(report->shrunk, published.size());
    EXPECT_EQ(report->shrunk + report->unchanged + report->failed, count);
    // Unchanged workbooks write nothing, and no temporary candidate may survive a successful run.
    EXPECT_EQ(names_in(run.out), published) << "only published copies, no candidates";
    EXPECT_TRUE(report->unreadable.empty());

    std::set<std::uint64_t> done_values;
    std::set<std::thread::id> threads;
    for (const FileReport& file : report->files) {
      const std::vector<Seen> seen = run.events.of(file.path);
      ASSERT_GE(seen.size(), 2u) << file.path;
      EXPECT_EQ(seen.front().kind, 's');
      EXPECT_EQ(seen.back().kind, 'd');
      EXPECT_EQ(seen.back().total, count);
      done_values.insert(seen.back().done);
      double last = 0;
      // Every event between the first and the last must be a step, and each must raise the whole
      // percent, e.g. 0.301 after 0.309 fails because both truncate to 30.
      for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].kind, 'p');
        EXPECT_GT(int(seen[i].fraction * 100), int(last * 100)) << "each step raises the whole percent";
        last = seen[i].fraction;
      }
      for (const Seen& entry : seen) EXPECT_EQ(entry.thread, seen.front().thread) << "one worker per workbook";
      threads.insert(seen.front().thread);
    }
    // With `count` distinct values whose smallest is 1 and largest is `count`, every value from 1
    // to `count` was handed out exactly once by the shared counter.
    EXPECT_EQ(done_values.size(), count);
    EXPECT_EQ(*done_values.begin(), 1u);
    EXPECT_EQ(*done_values.rbegin(), count);
    // At most `workers` distinct threads may have sent start events.
    EXPECT_LE(threads.size(), workers);
  }
}

TEST(RunBatchJobTest, AStopEndsUntouchedWorkbooksAsNotStartedAndLeavesNoCandidate) {
  // Stopped before the run: nothing starts. Stopped at the first start, one
  // worker: that workbook is cancelled inside the engine, the rest never start.
  for (const bool stop_at_first_start : {false, true}) {
    JobRun run;
    const fs::path first = run.add("calc_chain.xlsx");
    run.add("libreoffice.xlsx");
    run.add("openpyxl.xlsx");
    // True stops the run before it begins; false lets the first start event set it through
    // `on_start`.
    run.options.stop_flag = std::make_shared<std::atomic<bool>>(!stop_at_first_start);
    run.events.on_start = [&](const fs::path&) { run.options.stop_flag->store(true); };
    // With one worker the test expects calc_chain.xlsx, the first in path order, to be the
    // workbook that starts.
    auto report = run.run({run.in}, 1);
    ASSERT_TRUE(report.ok());

    ASSERT_EQ(report->files.size(), 3u);
    EXPECT_EQ(report->failed, 3u);
    for (const FileReport& file : report->files) {
      ASSERT_EQ(file.outcome.kind, Outcome::Kind::Failed);
      // Even a workbook that never started reports its size on disk as its before size.
      EXPECT_EQ(file.before_bytes, fs::file_size(file.path));
      if (stop_at_first_start && file.path == first) {
        EXPECT_EQ(file.outcome.text, "operation cancelled");
        EXPECT_EQ(file.outcome.why, StepReason::Other);
        EXPECT_EQ(run.events.of(file.path).front().kind, 's');
      } else {
        EXPECT_EQ(file.outcome.text, "not started: the run was stopped");
        EXPECT_EQ(file.outcome.why, StepReason::Stopped);
        const std::vector<Seen> seen = run.events.of(file.path);
        ASSERT_EQ(seen.size(), 1u) << "no start event, only the done event";
        EXPECT_EQ(seen[0].kind, 'd');
      }
    }
    // Nothing was shrunk, so the run never kept the folder it made.
    EXPECT_FALSE(fs::exists(run.out)) << "the folder the run made is removed: no candidate is left in it";
  }
}

TEST(RunBatchJobTest, ALaterWorkbookWithATakenOutputNameFailsWithoutStarting) {
  JobRun run;
  const fs::path first = run.add("calc_chain.xlsx", "a/Book.xlsx");
  const fs::path later = run.add("openpyxl.xlsx", "b/Book.xlsx");
  // Folder b is queued before a, yet the copy in b is the one refused: the later holder of a name
  // is decided by path order, not by queue order.
  auto report = run.run({run.in / "b", run.in / "a"});
  ASSERT_TRUE(report.ok());
  ASSERT_EQ(report->files.size(), 2u);
  // The unreadable list carries the refused path followed by the same text as its outcome.
  EXPECT_EQ(report->unreadable,
            std::vector<std::string>{later.native() + ": another queued workbook is already writing this name"});
  for (const FileReport& file : report->files) {
    if (file.path != later) continue;
    EXPECT_EQ(file.outcome.text, "another queued workbook is already writing this name");
    EXPECT_EQ(file.outcome.why, StepReason::NameTaken);
    EXPECT_EQ(file.before_bytes, fs::file_size(later));
    EXPECT_EQ(run.events.of(later).size(), 1u) << "no start event";
  }
  EXPECT_EQ(run.events.of(first).front().kind, 's');
}

// Covers the queued folder itself, a symlink to it, a spelling with "./", an empty path, a
// relative path, and a folder that cannot be created below a regular file.
TEST(RunBatchJobTest, RefusalsComeBeforeAnyFileIsTouched) {
  JobRun run;
  run.add("calc_chain.xlsx", "sub/Book.xlsx");
  fs::create_directory_symlink(run.in / "sub", run.dir / "link");
  run.dir.write("plain-file", "x");
  struct Case {
    fs::path destination;
    std::string message;
  };
  const std::vector<Case> cases = {
      {run.in / "sub", "That folder already holds a workbook you queued. Choose a different one."},
      {run.dir / "link", "That folder already holds a workbook you queued. Choose a different one."},
      {run.in / "sub/./", "That folder already holds a workbook you queued. Choose a different one."},
      {"", "Choose a destination folder before starting a run."},
      {"relative/out", "The destination folder must be a full path: relative/out."},
      {run.dir / "plain-file/out",
       "I/O error: Not a directory (os error 20) at path \"" + (run.dir / "plain-file/out").native() + "\""},
  };
  for (const Case& c : cases) {
    BatchOptions options(c.destination);
    auto report = run_batch_job({run.in / "sub"}, options, run.events.sink, 2);
    ASSERT_FALSE(report.ok()) << c.destination;
    EXPECT_EQ(report.error().display(), c.message);
  }
  // No event at all means every refusal happened before any workbook started.
  EXPECT_TRUE(run.events.seen.empty());
  EXPECT_EQ(names_in(run.in / "sub"), std::set<std::string>{"Book.xlsx"});
  // A relative destination is refused without being created relative to the working directory.
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(RunBatchJobTest, AFolderTheRunMadeIsRemovedWhenNothingWasShrunk) {
  {
    // notes.txt is not a workbook, so it goes to `unreadable` and leaves no file report.
    JobRun run;  // nothing queued: the folder is made, then removed
    run.dir.write("notes.txt", "x");
    auto report = run.run({run.dir / "notes.txt"});
    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(report->files.empty());
    EXPECT_EQ(report->unreadable.size(), 1u);
    EXPECT_FALSE(fs::exists(run.out));
  }
  {
    JobRun run;  // nothing saves enough: every workbook is unchanged
    run.add("calc_chain.xlsx");
    run.options.min_saving_fraction = 1.0;
    auto report = run.run({run.in});
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->unchanged, 1u);
    EXPECT_FALSE(fs::exists(run.out));
  }
  {
    JobRun run;  // a folder that was there before stays, even empty
    run.add("calc_chain.xlsx");
    fs::create_directory(run.out);
    run.options.min_saving_fraction = 1.0;
    ASSERT_TRUE(run.run({run.in}).ok());
    EXPECT_TRUE(fs::is_directory(run.out));
  }
  {
    JobRun run;  // every folder made on the way goes too, but none that was there
    fs::create_directory(run.out);
    // Both a and b are made by the run and both are removed, while the existing `out` stays.
    run.options.output_dir = run.out / "a/b";
    run.add("calc_chain.xlsx");
    run.options.min_saving_fraction = 1.0;
    ASSERT_TRUE(run.run({run.in}).ok());
    EXPECT_EQ(names_in(run.out), std::set<std::string>{});
    EXPECT_TRUE(fs::is_directory(run.out));
  }
}

// Every folder below `root`, relative to it.
std::set<std::string> folders_below(const fs::path& root) {
  std::set<std::string> folders;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) folders.insert(fs::relative(entry.path(), root));
  }
  return folders;
}

// However the destination is spelled, a run that writes nothing leaves the
// folders as they were: none of the user's removed, none of its own left.
// Around the scratch folder: the queued in/Book.xlsx, the user's empty E and
// keep/E; x and t are missing.
TEST(RunBatchJobTest, ARunThatWritesNothingLeavesTheFoldersAsTheyWere) {
  const std::string queued_folder = "That folder already holds a workbook you queued. Choose a different one.";
  // A 300-byte name component, too long for the file system, so creating the folder fails partway
  // after some parents were made.
  const std::string too_long(300, 'n');
  struct Case {
    std::string destination;  // below the scratch folder
    std::string error;        // empty: the run goes ahead
  };
  // Each spelling passes through x or t, which do not exist, or climbs back with ".."; whatever
  // the run makes on the way must be gone afterwards, and the last two resolve to the queued
  // folder.
  const Case cases[] = {
      {"x/../E/new", ""},
      {"x/y/../../keep/E", ""},
      {"x/../E", ""},
      {"t/a/b/", ""},
      {"t/a/b//", ""},
      {"t/./a/../b", ""},
      {"E/new/a/" + too_long, "I/O error: File name too long (os error 36) at path \"{}/E/new/a/" + too_long + "\""},
      {"in/new/..", queued_folder},
      {"x/../in", queued_folder},
  };
  for (const Case& c : cases) {
    JobRun run;
    run.add("calc_chain.xlsx", "Book.xlsx");
    fs::create_directories(run.dir / "E");
    fs::create_directories(run.dir / "keep/E");
    run.options.min_saving_fraction = 1.0;
    run.options.output_dir = run.dir.path().native() + "/" + c.destination;
    const std::set<std::string> before = folders_below(run.dir.path());
    auto report = run.run({run.in});
    if (c.error.empty()) {
      ASSERT_TRUE(report.ok()) << c.destination << ": " << report.error().display();
      EXPECT_EQ(report->unchanged, 1u) << c.destination;
    } else {
      ASSERT_FALSE(report.ok()) << c.destination;
      std::string expected = c.error;
      // The expected error quotes the full path, so "{}" stands for the scratch folder until it is
      // substituted here.
      if (const auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, run.dir.path().native());
      EXPECT_EQ(report.error().display(), expected) << c.destination;
    }
    EXPECT_EQ(folders_below(run.dir.path()), before) << c.destination;
  }
}

// One case per event kind and kind of thrown value, on three workers; only the chosen workbook's
// first matching event throws.
TEST(RunBatchJobTest, AnExceptionInAWorkerFailsThatWorkbookAloneAndTheRunReportsAll) {
  // The sink runs on the workbook's worker, inside the engine for steps, so
  // a sink that throws stands for any failure of a worker.
  struct Case {
    char at;  // the event of the chosen workbook that throws: 's' start, 'p' step, 'd' done
    std::function<void()> raise;
    std::string text;  // the chosen workbook's error; empty: its outcome stands
  };
  const std::vector<Case> cases = {
      {'s', [] { throw std::bad_alloc(); }, "out of memory"},
      {'s', [] { throw std::runtime_error("the sink broke"); }, "the sink broke"},
      {'s', [] { throw 7; }, "unknown exception"},
      {'p', [] { throw std::runtime_error("the sink broke"); }, "the sink broke"},
      {'d', [] { throw std::runtime_error("the sink broke"); }, ""},
  };
  for (const Case& c : cases) {
    JobRun run;
    run.add("calc_chain.xlsx");
    const fs::path chosen = run.add("libreoffice.xlsx");
    run.add("openpyxl.xlsx");
    std::atomic<bool> raised{false};
    const EventSink sink = [&](const ProgressEvent& event) {
      run.events.record(event);
      const char kind = std::holds_alternative<StartEvent>(event) ? 's' : std::holds_alternative<StepEvent>(event) ? 'p' : 'd';
      const fs::path path = kind == 's'   ? std::get<StartEvent>(event).path
                            : kind == 'p' ? std::get<StepEvent>(event).path
                                          : fs::path(std::get<DoneEvent>(event).report->path);
      // The event is recorded before it throws, and `exchange` lets only the first match throw
      // even when two workers race.
      if (kind == c.at && path == chosen && !raised.exchange(true)) c.raise();
    };
    auto report = run_batch_job({run.in}, run.options, sink, 3);
    ASSERT_TRUE(report.ok()) << report.error().display();
    EXPECT_TRUE(raised) << c.at;

    ASSERT_EQ(report->files.size(), 3u);
    for (const FileReport& file : report->files) {
      // An empty `text` is the done-event case: the throw is dropped, so the chosen workbook keeps
      // its normal outcome.
      if (file.path == chosen && !c.text.empty()) {
        EXPECT_EQ(file.outcome.kind, Outcome::Kind::Failed) << c.at;
        EXPECT_EQ(file.outcome.text, c.text);
        EXPECT_EQ(file.outcome.why, StepReason::Other);
        EXPECT_EQ(file.before_bytes, fs::file_size(file.path));
        // A workbook failed by an exception reports its before size as its after size, so it saves
        // nothing.
        EXPECT_EQ(file.after_bytes, file.before_bytes);
      } else {
        EXPECT_NE(file.outcome.kind, Outcome::Kind::Failed) << c.at << " " << file.path << ": " << file.outcome.text;
      }
      EXPECT_EQ(run.events.of(file.path).back().kind, 'd') << "every workbook still sends its done event";
    }
    EXPECT_EQ(report->failed, c.text.empty() ? 0u : 1u);
    for (const std::string& name : names_in(run.out)) {
      // A name starting with ".tmp" would be a candidate left behind; `rfind` at position 0 tests
      // only the prefix.
      EXPECT_NE(name.rfind(".tmp", 0), 0u) << c.at << ": a failed workbook leaves no candidate: " << name;
    }
  }
}

// Everything a workbook allocates is charged to its account: one that
// would hold more than the ceiling fails with the memory limit, whichever
// holder took the memory, and the workbooks beside it are shrunk.
TEST(RunBatchJobTest, AWorkbookThatHoldsMoreThanItsAccountFailsAloneWithTheMemoryLimit) {
  // Without charged operator new, allocations never reach the account and the ceiling cannot be
  // hit.
  if (!operator_new_is_charged) GTEST_SKIP() << "AddressSanitizer's own operator new is kept";
  // 8 MiB per workbook.
  constexpr std::uint64_t kCeiling = 8u << 20;
  JobRun run;
  run.options.limits.memory_bytes = kCeiling;
  run.add("calc_chain.xlsx");
  run.add("openpyxl.xlsx");
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  testing::RawZip zip;
  zip.add_deflated("[Content_Types].xml",
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
  zip.add_deflated("_rels/.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + office +
                                      "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  // A workbook part larger than the whole account: blanks after its root.
  zip.add_deflated("xl/workbook.xml", "<workbook xmlns=\"" + main + "\"/>" + std::string(kCeiling + (1u << 20), ' '));
  const fs::path large = run.in / "large.xlsx";
  {
    std::ofstream(large, std::ios::binary) << zip.bytes();
  }
  auto report = run.run({run.in}, 2);
  ASSERT_TRUE(report.ok()) << report.error().display();
  ASSERT_EQ(report->files.size(), 3u);
  for (const FileReport& file : report->files) {
    if (file.path == large) {
      EXPECT_EQ(file.outcome.kind, Outcome::Kind::Failed);
      EXPECT_EQ(file.outcome.text, "resource limit exceeded: memory");
    } else {
      EXPECT_NE(file.outcome.kind, Outcome::Kind::Failed) << file.path << ": " << file.outcome.text;
    }
  }
  // The two small fixtures may publish copies; any other name would be a leftover from the failed
  // workbook.
  for (const std::string& name : names_in(run.out)) {  // no candidate of the failed workbook is left
    EXPECT_TRUE(name == "calc_chain.xlsx" || name == "openpyxl.xlsx") << name;
  }
}

// Each of many allocations of the whole process refused in turn, on two
// workers: the queue's, the threads', the events' and the reports' among
// them. The run never throws: it reports every workbook or fails with the
// memory limit, and the folder it made holds only complete copies, or is
// gone when it holds none.
TEST(RunBatchJobTest, EachAllocationOfTheProcessRefusedInTurnEndsAWorkbookOrTheRun) {
  if (!operator_new_is_charged) GTEST_SKIP() << "AddressSanitizer's own operator new is kept";
  JobRun run;
  run.add("calc_chain.xlsx");
  run.add("openpyxl.xlsx");
  const std::vector<fs::path> paths{run.in};
  // A first run without refusals records the bytes of each complete copy, which every later run is
  // compared against.
  ASSERT_TRUE(run_batch_job(paths, run.options, run.events.sink, 2).ok());
  std::map<std::string, std::string> complete;
  for (const std::string& name : names_in(run.out)) complete[name] = ScratchDir::read(run.out / name);
  ASSERT_EQ(complete.size(), 2u);
  fs::remove_all(run.out);

  int failed_runs = 0;
  // Refuses allocations 1 through 80 one by one, then every eleventh (91, 102, ...) up to 1600.
  for (std::uint64_t nth = 1; nth <= 1600; nth += nth < 80 ? 1 : 11) {
    fail_nth_allocation_of_process(nth);
    const Result<BatchReport> report = run_batch_job(paths, run.options, run.events.sink, 2);
    // Turned off again at once, so the checks below allocate normally.
    fail_nth_allocation_of_process(0);
    if (!report) {
      ++failed_runs;
      EXPECT_EQ(report.error().display(), "resource limit exceeded: memory") << "refusing allocation " << nth;
    } else {
      EXPECT_EQ(report->files.size(), 2u) << "refusing allocation " << nth;
    }
    const std::set<std::string> left = names_in(run.out);
    if (left.empty()) {
      // An empty destination must not exist: the run that made it removed it.
      EXPECT_FALSE(fs::exists(run.out)) << "refusing allocation " << nth;
    }
    for (const std::string& name : left) {
      EXPECT_EQ(ScratchDir::read(run.out / name), complete[name]) << name << ", refusing allocation " << nth;
    }
    fs::remove_all(run.out);
  }
  // At least one refusal must have fallen outside a workbook's handling and ended the whole run.
  EXPECT_GT(failed_runs, 0) << "no refusal reached the run's own work";
}

}  // namespace
}  // namespace korvane::batch
