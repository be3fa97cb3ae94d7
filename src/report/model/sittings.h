// When and how two groups of runs were recorded: in one sitting, apart, or
// alternately in pairs, from their machine files' dates and their names. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/machine_file.h"

// The machine's drift between sittings: the same build's rates moved by
// 7-23% at memory and in the kernels between groups recorded minutes to an
// hour apart on a shared machine, while three runs of one sitting cannot
// show it. Groups recorded apart are judged with each band widened by half
// of it on either side, so a verdict needs a difference beyond the drift.
inline constexpr double sitting_drift_percent = 25;

// Alternated runs are judged pair by pair, each pair recorded back to back,
// so the drift reaches both its runs alike. A row is faster or slower when
// the mean of its pairs' log ratios lies beyond the two-sided 1% point of
// Student's t for the spread's degrees of freedom, in standard errors of 0,
// so the same build is called faster or slower in about 1% of rows. The
// standard deviation is pooled over the rows of one sweep's operation, or of
// one kernel benchmark (each pair's log ratio less its row's mean): the
// machine's noise reaches a sweep's blocks alike, while the kernels, which
// stream main memory, scatter far more than blocks inside a cache.
double alternate_verdict_deviations(std::size_t degrees_of_freedom);

// How many degrees of freedom of its pool a row's own scatter is weighed
// against: enough that a row of three pairs is judged mostly by its pool,
// few enough that a row which scatters far more than its pool (a cache's
// edge, where the other cores' traffic reaches) widens its own margin.
inline constexpr std::size_t pair_pool_freedom = 16;

// The times a group's runs started, from their machine files' dates, in
// seconds; the earliest and latest as written.
struct Sitting {
    std::string first_date;
    std::string last_date;
    std::int64_t first_seconds = 0;
    std::int64_t last_seconds = 0;
    std::int64_t longest_gap_seconds = 0; // between two of its runs in time order; 0 for one run
};

// Two single runs this far apart were recorded in different sittings.
inline constexpr std::int64_t single_runs_apart_seconds = 600;

// "2026-12-24T20:56:34Z" in seconds since 1970; none for another form.
std::optional<std::int64_t> date_seconds(const std::string& date);

// None unless every run of the group has a machine file with a date.
std::optional<Sitting> sitting_of(const std::vector<std::optional<MachineFacts>>& machines);

// The two groups' times do not overlap, and the pause between them is
// longer than twice the longest one between runs of either group (or than
// single_runs_apart_seconds for two single runs): not one sitting.
bool recorded_apart(const Sitting& one, const Sitting& other);

// "DIR/NAME-a-K.txt", as vantrel-record --alternate names each side's runs.
struct AlternateName {
    std::string stem; // "DIR/NAME"
    char side = 'a';
    std::uint32_t pair = 0; // K, from 1
};
std::optional<AlternateName> alternate_name(const std::string& input_name);

// The runs of two groups paired as recorded, by position in each group:
// one side's NAME-a-K with the other's NAME-b-K of the same NAME and K.
// Empty unless every run of both groups has its partner.
std::vector<std::pair<std::size_t, std::size_t>> alternate_pairs(const std::vector<std::string>& first_names,
                                                                 const std::vector<std::string>& other_names);
