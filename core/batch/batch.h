// The batch module: queued paths to the workbook files of a run, their
// order and identity, and the output names that two of them would share.
#pragma once

#include "batch/collisions.h"
#include "batch/identity.h"
#include "batch/path_order.h"
#include "batch/resolve.h"
#include "batch/workbook_name.h"
