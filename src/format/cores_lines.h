// vantrel-bandwidth's lines for a run on many cores (--cores): the header
// line of the chosen CPUs, one line per thread count, level and operation,
// the node matrix's lines, the saturation lines and the page-placement
// line, each written and read back by this one module. Pure text: no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The aggregate of one measurement on many threads at once: all their
// bytes over the time from their common start to the last one's end (the
// median of the rounds, the interval the clock's step leaves around it,
// the rounds' spread), and the threads' own rates (the slowest, the
// fastest, their difference over the median in per cent).
struct CoresLine {
    std::uint32_t threads = 0;
    std::string level; // "L1", "L2", "L3", "memory"
    bool matrix = false; // a node-matrix line: threads of cpu_node, memory of memory_node
    std::uint32_t cpu_node = 0;
    std::uint32_t memory_node = 0;
    std::string operation; // as vantrel-bandwidth names it
    std::uint64_t block_kb = 0; // each thread's own
    std::string width;
    double gigabytes_per_second = 0;
    double lowest_gigabytes_per_second = 0;
    double highest_gigabytes_per_second = 0;
    double mebibytes_per_second = 0;
    double lowest_mebibytes_per_second = 0;
    double highest_mebibytes_per_second = 0;
    double spread_percent = 0;
    double slowest_thread_gigabytes_per_second = 0;
    double fastest_thread_gigabytes_per_second = 0;
    double fairness_percent = 0;
};

// "cores   4  memory  read  9216 Kb  avx512  70.12 GB/s [70.05 70.19]  66872.1 MiB/s [66805.4 66939.0]
// spread 0.81 %  threads 17.40-17.61 GB/s  fairness 1.20 %", on one line; a matrix line begins
// "matrix node 0 memory 1 cores   4" in place of "cores   4  memory". No line end.
std::string cores_line_text(const CoresLine& line);

// A line of either kind read back; nothing for any other line.
std::optional<CoresLine> read_cores_line(std::string_view text);

// Where a level's and an operation's aggregate saturates: the fewest
// cores within 5 % of the largest aggregate, and the largest.
struct SaturationLine {
    std::string level;
    std::string operation;
    std::uint32_t cores = 0;
    double gigabytes_per_second = 0;
    std::uint32_t largest_cores = 0;
    double largest_gigabytes_per_second = 0;
};

// "saturation memory read: 6 cores 68.10 GB/s, within 5 % of the largest: 15 cores 70.12 GB/s"
std::string saturation_line_text(const SaturationLine& line);
std::optional<SaturationLine> read_saturation_line(std::string_view text);

// The header line of the CPUs a run uses, in the order threads take them,
// and what they span.
struct CoresHeader {
    std::vector<std::uint32_t> cpus;
    std::uint32_t physical_cores = 0;
    std::uint32_t nodes = 0;
    std::uint32_t cache_domains = 0; // last-level caches
};

// "# cores: 4 CPUs 0,2,1,3 (4 physical cores, 1 node, 1 last-level cache)" with its line end.
std::string cores_header_text(const CoresHeader& header);

// The header line read back from an output's text; nothing without one.
std::optional<CoresHeader> read_cores_header(std::string_view text);

// "# pages: 65536 of 65536 on their threads' own nodes" with its line end,
// or, when the kernel cannot say, "# pages: the system cannot say which
// node holds them".
std::string pages_header_text(std::optional<std::uint64_t> pages_on_own_node, std::uint64_t pages);
