// Results of the ZIP reader's and writer's own steps.
#pragma once

#include "vocabulary/result.h"
#include "vocabulary/zip_error.h"

namespace korvane::zip {

template <class T>
using ZipResult = Result<T, ZipError>;
using ZipStatus = Result<void, ZipError>;

}  // namespace korvane::zip
