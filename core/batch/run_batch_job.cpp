#include "batch/run_batch_job.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

#include "batch/collisions.h"
#include "batch/destination.h"
#include "batch/identity.h"
#include "batch/path_order.h"
#include "batch/resolve.h"
#include "batch/worker_pool.h"
#include "engine/shrink_workbook.h"
#include "support/display_path.h"
#include "support/exception_text.h"
#include "support/file.h"

namespace korvane::batch {

namespace {

constexpr std::string_view kNameTaken = "another queued workbook is already writing this name";

// The file's metadata length, following symbolic links; 0 when it cannot
// be read.
std::uint64_t current_size(const std::filesystem::path& path) {
  struct stat info {};
  if (!check_path(path) || ::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

// The engine's part of one workbook, once it is known to be started.
FileReport shrink_started_file(const QueueContext& context, const std::filesystem::path& path) {
  if (context.sink) context.sink(StartEvent{path});
  const std::uint64_t size = current_size(path);
  // A FIFO, folder or device is refused without blocking in the open.
  auto file = open_source_file(path);
  if (!file) {
    const Error& error = file.error();
    const std::string text = error.kind() == Error::Kind::Io ? error.detail() : error.display();
    return FileReport::failed(path, text, StepReason::Other, size);
  }
  const auto name = last_name(path.native());
  if (!name) {
    return FileReport::failed(path, Error::invalid_package(display_path(path) + " has no file name to write").display(),
                              StepReason::Other, size);
  }
  const std::filesystem::path destination = context.folder / *name;
  return shrink_workbook(path, std::move(*file), destination, context.options, size, context.sink);
}

Status refuse_destination_of_queued(const std::vector<std::string>& files, const Destination& destination) {
  for (const std::string& file : files) {
    if (same_path(identity(std::filesystem::path(file).parent_path()), destination.identity)) {
      return Error::message("That folder already holds a workbook you queued. Choose a different one.");
    }
  }
  return {};
}

std::uint64_t bytes_saved(const FileReport& file) {
  return file.before_bytes > file.after_bytes ? file.before_bytes - file.after_bytes : 0;
}

void total_up(BatchReport& report) {
  for (const FileReport& file : report.files) {
    report.total_before_bytes += file.before_bytes;
    report.total_after_bytes += file.after_bytes;
    switch (file.outcome.kind) {
      case Outcome::Kind::Shrunk: ++report.shrunk; break;
      case Outcome::Kind::Unchanged: ++report.unchanged; break;
      case Outcome::Kind::Failed: ++report.failed; break;
    }
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() < 0) return 0;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

FileReport outcome_of_queued_file(const QueueContext& context, const std::filesystem::path& path) {
  if (context.colliding.contains(path)) {
    return FileReport::failed(path, std::string(kNameTaken), StepReason::NameTaken, current_size(path));
  }
  if (context.options.stopped()) {
    return FileReport::failed(path, "not started: the run was stopped", StepReason::Stopped, current_size(path));
  }
  return shrink_started_file(context, path);
}

std::string text_of_current_exception() {
  try {
    throw;
  } catch (const std::exception& failure) {
    return exception_text(failure);
  } catch (...) {
    return "unknown exception";
  }
}

// An exception thrown while one workbook is worked on (memory running out,
// a sink that throws) fails that workbook alone with the exception's text.
FileReport contained_outcome(const QueueContext& context, const std::filesystem::path& path) {
  try {
    return outcome_of_queued_file(context, path);
  } catch (...) {
    return FileReport::failed(path, text_of_current_exception(), StepReason::Other, current_size(path));
  }
}

}  // namespace

FileReport shrink_queued_file(QueueContext& context, const std::filesystem::path& path) {
  FileReport report = contained_outcome(context, path);
  const std::uint64_t done = context.done.fetch_add(1) + 1;
  try {
    if (context.sink) context.sink(DoneEvent{done, context.total, &report});
  } catch (...) {
    // The workbook's outcome is settled; a done event that cannot be sent
    // is lost without changing it, as events never fail a run.
  }
  return report;
}

namespace {

BatchReport run_resolved(ResolvedInputs& inputs, const std::filesystem::path& folder, const BatchOptions& options,
                         const EventSink& sink, unsigned workers) {
  BatchReport report;
  report.unreadable = std::move(inputs.problems);
  QueueContext context{options, folder, sink, {}, inputs.files.size()};
  for (std::string& path : collisions(inputs.files)) {
    report.unreadable.push_back(display_path(path) + ": " + std::string(kNameTaken));
    context.colliding.insert(std::filesystem::path(std::move(path)));
  }
  report.files.resize(inputs.files.size());
  for_each_index(inputs.files.size(), workers, [&](std::size_t i) {
    report.files[i] = shrink_queued_file(context, std::filesystem::path(inputs.files[i]));
    std::string().swap(inputs.files[i]);  // its report holds the path now
  });
  total_up(report);
  // The files are in path order, each path once, so the path keeps that
  // order among equal savings; a stable sort would need a second copy of
  // every report.
  std::sort(report.files.begin(), report.files.end(), [](const FileReport& a, const FileReport& b) {
    const std::uint64_t saved_a = bytes_saved(a);
    const std::uint64_t saved_b = bytes_saved(b);
    return saved_a != saved_b ? saved_a > saved_b : compare_path_bytes(a.path, b.path) < 0;
  });
  return report;
}

Result<BatchReport> run_uncontained(const std::vector<std::filesystem::path>& paths, const BatchOptions& options,
                                    const EventSink& sink, unsigned workers) {
  const auto start = std::chrono::steady_clock::now();
  KORVANE_ASSIGN_OR_RETURN(const Destination destination, read_destination(options.output_dir));
  ResolvedInputs inputs = resolve(paths);
  KORVANE_TRY(refuse_destination_of_queued(inputs.files, destination));
  MadeFolders made;  // removed again on every way out, unless a copy was published
  KORVANE_TRY(create_destination(destination, made));
  BatchReport report = run_resolved(inputs, destination.folder, options, sink, workers);
  report.elapsed_seconds = seconds_since(start);
  if (report.shrunk > 0) made.keep();
  return report;
}

}  // namespace

Result<BatchReport> run_batch_job(const std::vector<std::filesystem::path>& paths, const BatchOptions& options,
                                  const EventSink& sink, unsigned workers) {
  // Each workbook's own memory is its account's, and running out of it is
  // that workbook's outcome; running out elsewhere (the queue, a report,
  // a thread) ends the run.
  try {
    return run_uncontained(paths, options, sink, workers);
  } catch (const std::bad_alloc&) {
    return Error::resource_limit("memory");
  } catch (const std::length_error&) {
    return Error::resource_limit("memory");
  }
}

}  // namespace korvane::batch
