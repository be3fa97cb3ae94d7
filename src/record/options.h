// The command line of vantrel-record read into its options. Pure: a refusal
// is returned as a failure, and the words meant for vantrel are kept as they came.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/programs.h"
#include "support/result.h"

// Three runs show the machine's own noise beside the clock's.
inline constexpr std::uint32_t default_runs = 3;
// Alternated sides are compared pair by pair, each pair's ratio scattering
// by the machine's noise: six pairs tell a 15% change in nine rows of ten
// on a shared machine where three pairs tell it in eight.
inline constexpr std::uint32_t default_alternate_pairs = 6;

struct RecordOptions {
    std::optional<std::uint32_t> cpu; // empty: as choose_cpu takes one, away from the interrupts
    bool every_cpu = false; // each online CPU we may use in turn, NAME-cpuN-K, runs each
    bool every_socket = false; // one CPU of each socket in turn, NAME-socketP-K, runs each
    std::uint32_t runs = default_runs;
    bool runs_given = false; // by --runs, else the default of the recording
    std::string vantrel_path; // empty: beside vantrel-record, else on PATH
    std::string latency_path; // the same for vantrel-latency
    std::string bandwidth_path; // and for vantrel-bandwidth
    bool force = false; // overwrite saved runs of the same name
    bool help = false;
    bool version = false;
    std::string name; // NAME of NAME-K.txt and NAME-K.machine
    // The program the words after NAME are for: vantrel, or after --latency
    // or --bandwidth that companion.
    Program program = Program::vantrel;
    std::vector<std::string> vantrel_words; // the program's options, after NAME; none for vantrel: the default plan
    // Two sides run in turn on one CPU, a b a b ..., saved as NAME-a-K and
    // NAME-b-K: side b runs vantrel_b_path (empty: side a's vantrel) with
    // vantrel_words_b (none: side a's words).
    bool alternate = false;
    std::string vantrel_b_path;
    std::optional<std::vector<std::string>> vantrel_words_b;
};

// The word between side a's and side b's vantrel options of --alternate.
inline constexpr std::string_view versus_word = "--versus";

struct RecordOptionReading {
    RecordOptions options;
    Outcome failure; // none when the command line is usable
};

// Reads words[1] onwards: options, then NAME, then an optional "--" and the
// options for vantrel, or --latency or --bandwidth and the options of that
// program. Reading of our own options stops at NAME (or after a "--"
// before it), so nothing meant for vantrel is ever taken as ours.
// --every-cpu without vantrel options runs every_cpu_default_plan.
RecordOptionReading read_record_options(const std::vector<std::string>& words);

inline constexpr std::uint32_t most_runs = 1000;

// The usage text, for --help.
inline constexpr const char* record_usage = R"(Usage: vantrel-record [OPTION]... NAME [[--] VANTREL_OPTION...]
       vantrel-record [OPTION]... NAME --latency [VANTREL_LATENCY_OPTION...]
       vantrel-record [OPTION]... NAME --bandwidth [VANTREL_BANDWIDTH_OPTION...]
Runs vantrel pinned to one CPU and saves each output as NAME-K.txt
(K = 1, 2, ...) with NAME-K.machine beside it: the processor, caches,
memory, kernel, build and noise the run had. NAME's directory is made
when missing.

Without VANTREL_OPTION, each run is the sweeps (-if) and then the kernels
(-ep), sized to 4 times the last-level cache, each -g chosen by a short
calibrating run so that every line lasts 100 clock units or more, then
vantrel-latency in base and huge pages, vantrel-bandwidth on one core and
vantrel-bandwidth --cores all; the reasons are printed and kept in the
machine file. VANTREL_OPTION words are passed to vantrel unchanged, one
vantrel run per saved run. After --latency or --bandwidth, each run is
vantrel-latency or vantrel-bandwidth with the words that follow
(--bandwidth --cores all: on every CPU allowed, not pinned to one).

  --cpu N         run on CPU N (default: the last online CPU allowed,
                  passing over those that serve most of the devices'
                  interrupts in /proc/interrupts)
  --every-cpu     run on each online CPU allowed, one after another, and
                  save NAME-cpuN-K.txt for CPU N, --runs runs each;
                  without VANTREL_OPTION, runs -i -g 8 -m 256, a short
                  plan to find slow CPUs
  --every-socket  run on one CPU of each socket (chosen as --cpu's default
                  among the socket's CPUs), one socket after another, and
                  save NAME-socketP-K.txt for socket P, --runs runs each;
                  without VANTREL_OPTION, the plan above, calibrated once
  --runs N        run N times, one saved output each (default 3)
  --vantrel PATH  the vantrel to run (default: the one installed beside
                  vantrel-record, else the first on PATH)
  --vantrel-latency PATH, --vantrel-bandwidth PATH
                  the same for vantrel-latency and vantrel-bandwidth
  --alternate     record two sides in turn on one CPU, a b a b ..., --runs
                  runs each (default 6), saved as NAME-a-K.txt and
                  NAME-b-K.txt: two builds (--vantrel-b) or two option sets
                  (--versus)
  --vantrel-b PATH  side b's vantrel (default: side a's)
  --force         replace saved runs of the same NAME
  -h, --help      this text
      --version   the version
  --check BASELINE  check this node's memory against a baseline instead;
                  vantrel-record --check BASELINE --help tells how

With --alternate, VANTREL_OPTION words up to a word --versus are side a's,
and the words after it side b's; without --versus both sides run the same.

Examples: vantrel-record runs/laptop
saves runs/laptop-1.txt .. runs/laptop-3.txt and their .machine files;
vantrel-record --runs 1 runs/quick -i -g 8 runs vantrel -i -g 8 once;
vantrel-record runs/memory --bandwidth --cores all records the scaling run;
vantrel-record --alternate --vantrel old/vantrel --vantrel-b new/vantrel
runs/ab -i runs the two builds in turn, three runs each.
)";
