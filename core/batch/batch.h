// The batch module: queued paths to the workbook files of a run, their
// order and identity, the output names that two of them would share, and
// the run itself: its destination, its workers and its report.
#pragma once

#include "batch/batch_report.h"
#include "batch/collisions.h"
#include "batch/destination.h"
#include "batch/identity.h"
#include "batch/path_order.h"
#include "batch/resolve.h"
#include "batch/run_batch_job.h"
#include "batch/workbook_name.h"
#include "batch/worker_pool.h"
