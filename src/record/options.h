// The command line of vantrel-record read into its options. Pure: a refusal
// is returned as a failure, and the words meant for vantrel are kept as they came.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/failure.h"

struct RecordOptions {
    std::optional<std::uint32_t> cpu; // empty: the last online CPU we may use
    bool every_cpu = false; // each online CPU we may use in turn, NAME-cpuN-K
    std::uint32_t runs = 1;
    std::string vantrel_path; // empty: beside vantrel-record, else on PATH
    bool force = false; // overwrite saved runs of the same name
    bool help = false;
    bool version = false;
    std::string name; // NAME of NAME-K.txt and NAME-K.machine
    std::vector<std::string> vantrel_words; // vantrel's options, after NAME
};

struct RecordOptionReading {
    RecordOptions options;
    Outcome failure; // none when the command line is usable
};

// Reads words[1] onwards: options, then NAME, then an optional "--" and the
// options for vantrel. Reading of our own options stops at NAME (or after
// a "--" before it), so nothing meant for vantrel is ever taken as ours.
// --every-cpu without vantrel options runs every_cpu_default_plan.
RecordOptionReading read_record_options(const std::vector<std::string>& words);

inline constexpr std::uint32_t most_runs = 1000;

// The usage text, for --help.
inline constexpr const char* record_usage = R"(Usage: vantrel-record [OPTION]... NAME [--] VANTREL_OPTION...
Runs vantrel with VANTREL_OPTION..., pinned to one CPU, and saves each
output as NAME-K.txt (K = 1, 2, ...) with NAME-K.machine beside it:
the processor, caches, memory, kernel and build the run had.

  --cpu N         run on CPU N (default: the last online CPU allowed)
  --every-cpu     run on each online CPU allowed, one after another, and
                  save NAME-cpuN-K.txt for CPU N; without VANTREL_OPTION,
                  runs -i -g 8 -m 256, a short plan to find slow CPUs
  --runs N        run N times, one saved output each (default 1)
  --vantrel PATH  the vantrel to run (default: the one installed beside
                  vantrel-record, else the first on PATH)
  --force         replace saved runs of the same NAME
  -h, --help      this text
      --version   the version

Example: vantrel-record --runs 3 runs/laptop -i -g 32
saves runs/laptop-1.txt .. runs/laptop-3.txt and their .machine files.
)";
