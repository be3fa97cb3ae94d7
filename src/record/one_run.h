// Recording one run: vantrel's runs of the plan into one pending file, then
// the run saved with its machine file, kept after an interruption, or
// discarded. It says where a run went when that is not where it was meant
// to go, and leaves every other word, and the end of the process, to its
// caller.
#pragma once

#include <cstdint>

#include "record/recording.h"

// Records run `run` of the recording, saving it under the first free number
// from `next_number` (the run's own with --force), which it moves past the
// number taken.
RunEnd record_one(Recording& recording, std::uint32_t run, std::uint32_t& next_number);
