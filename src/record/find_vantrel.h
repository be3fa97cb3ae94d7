// Which vantrel a recording runs, and what its file tells of its build.
// Looks at files and PATH only; it never runs anything.
#pragma once

#include <string>

#include "record/programs.h"
#include "record/recording.h"
#include "support/result.h"

// Exit status when no vantrel can be run, as a shell gives it.
inline constexpr int vantrel_missing = 127;

// The vantrel asked for, else the one installed beside vantrel-record (the
// one of its own build), else the first on PATH.
Result<Vantrel> find_vantrel(const std::string& requested);

// The same for any program of the family: vantrel-latency, vantrel-bandwidth.
Result<Vantrel> find_program(Program program, const std::string& requested);
