// The body of a run: the queued paths to workbook files, each shrunk by
// one worker into the destination folder, and the totals of the results.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "batch/batch_report.h"
#include "batch/path_order.h"
#include "engine/file_report.h"
#include "engine/options.h"
#include "engine/progress.h"
#include "vocabulary/result.h"

namespace korvane::batch {

// What every worker of one run shares; only `done` changes.
struct QueueContext {
  const BatchOptions& options;
  const std::filesystem::path& folder;                  // the destination as read for the run
  const EventSink& sink;
  std::set<std::filesystem::path, PathLess> colliding;  // later holders of an output name
  std::uint64_t total = 0;                              // workbooks in the run
  std::atomic<std::uint64_t> done{0};                   // workbooks finished so far
};

// One workbook of a run, from its first test to its done event: ends it at
// once when an earlier queued workbook writes its output name ("another
// queued workbook is already writing this name") or the run is already
// stopped ("not started: the run was stopped"), both without a start event;
// otherwise sends the start, opens the source and hands it to the engine.
// An exception thrown on the way (memory running out, a sink that throws)
// fails the workbook with the exception's text ("out of memory" for memory
// that ran out), `StepReason` other.
// Always counts the workbook as done and sends the done event last; a done
// event that throws is dropped. Never throws but for memory that runs out
// even for that failed report.
FileReport shrink_queued_file(QueueContext& context, const std::filesystem::path& path);

// Runs the queued paths into `options.output_dir`, read once as
// read_destination reads it:
// - refuses, before any file is touched, a destination that check_destination
//   refuses and one that is the folder of a queued workbook ("That folder
//   already holds a workbook you queued. Choose a different one."); a folder
//   that cannot be created fails with "I/O error: {} at path \"{}\"", and
//   the folders made until then are removed again;
// - shrinks each workbook on its own worker, `workers` at a time (0: one per
//   core), the engine's steps and the start and done events going to `sink`;
//   only the engine's handling of a workbook is charged to that workbook's
//   memory account: the sink, the events and the reports never are;
// - when nothing was shrunk, removes again each folder that the run made
//   for the destination and that stayed empty (create_destination), and
//   none other.
// Every failure of one workbook is that workbook's outcome, never the run's;
// a worker thread that cannot be started leaves its share of the workbooks
// to the others and to the calling thread. Memory that runs out outside a
// workbook's handling (the queue, a failed workbook's report) ends the run
// with "resource limit exceeded: memory", once the workbooks under way are
// done; the copies already published stay, and the folders that the run
// created are removed when they hold none. Never throws.
Result<BatchReport> run_batch_job(const std::vector<std::filesystem::path>& paths, const BatchOptions& options,
                                  const EventSink& sink, unsigned workers = 0);

}  // namespace korvane::batch
