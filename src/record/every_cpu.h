// The survey of every CPU (or one CPU of every socket) of one machine: which
// CPUs it runs on, in which order, under which names, and the short plan it runs when given none. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/cpus.h"
#include "system/topology.h"

// The plan of a survey given no vantrel options: the integer sweep from
// 1 Kb to 256 Mb, past four times a last-level cache of up to 64 Mb, so
// that main memory shows too, with 8 gigabytes a line, which times a
// first-level line for some 20 clock units (+/-5%) on a current machine
// and the whole plan in about 15 seconds a run.
inline constexpr std::array<std::string_view, 5> every_cpu_default_plan = {"-i", "-g", "8", "-m", "256"};

// One CPU of the survey and the NAME its runs are saved under.
struct SurveyedCpu {
    std::uint32_t cpu = 0;
    std::string name; // NAME-cpuN, whose runs are NAME-cpuN-K.txt
};

// Every CPU that is online and this process may use, in increasing order:
// the CPUs a run could be pinned to. Empty when there is none.
std::vector<SurveyedCpu> every_cpu_survey(const std::string& name, const CpuFacts& facts);

// One CPU of each socket (physical package) that has a usable CPU, by
// package: the one choose_cpu would take among that socket's usable CPUs
// (away from the interrupts), saved as NAME-socketP, P the kernel's
// physical_package_id; so that a socket slower than its sibling shows as a
// row of its own where runs are compared CPU by CPU. Empty without a usable CPU.
std::vector<SurveyedCpu> every_socket_survey(const std::string& name, const std::vector<CpuPlace>& usable,
                                             const InterruptCounts& interrupts);

// "cpu 5 (3 of 8)": where a survey stands, for its progress line.
std::string surveyed_cpu_text(const SurveyedCpu& surveyed, std::size_t index, std::size_t count);
