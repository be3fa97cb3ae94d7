// Where a run is made: the host's name, and the names a Slurm job gives it.
// Reads uname and an environment handed in; it sets nothing.
#pragma once

#include <string>

// The system's node name, from uname; empty when it cannot be had.
std::string host_name();

// The job a run belongs to when Slurm started it; every field empty outside
// a job.
struct SlurmNames {
    std::string job_id; // SLURM_JOB_ID
    std::string job_name; // SLURM_JOB_NAME
    std::string node_name; // SLURMD_NODENAME
};

// Read from `environment`, a list of "NAME=VALUE" words ended by a null
// pointer, as the process's `environ` is.
SlurmNames read_slurm_names(const char* const* environment);
