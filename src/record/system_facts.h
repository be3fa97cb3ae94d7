// The facts of the machine file that the running system gives, gathered
// from the system module for a run on one CPU. Reads only, through it.
#pragma once

#include <cstdint>
#include <unistd.h> // environ

#include "record/machine.h"
#include "system/roots.h"

// Every fact of the machine file that the system gives, for a run on `cpu`:
// the host's name among them, and Slurm's names for the run when
// `environment` (a list like `environ`) is a Slurm job's.
MachineFacts read_system_facts(const SystemRoots& roots, std::uint32_t cpu, const char* const* environment = environ);
