// Running timed passes on many threads at once, each pinned to its own CPU
// before it takes its block; a barrier once all are prepared, then every
// round released to all at one moment. Generic over the work; nothing runs
// between a thread's two clock readings but its pass.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/failure.h"

// One thread's pass in one round, in a cache line of its own so that no
// thread writes where another's result lies while the others still run.
struct alignas(64) ThreadPass {
    std::uint32_t cpu = 0;
    std::uint64_t start_ns = 0; // the thread's own readings of CLOCK_MONOTONIC
    std::uint64_t end_ns = 0;
    std::uint64_t bytes = 0; // what the pass moved
    std::uint64_t folded = 0; // what a read folded its loads into, kept once the clock has stopped
};

// One round: the moment every thread was released, and each thread's
// pass, by thread.
struct ThreadRound {
    std::uint64_t common_start_ns = 0;
    std::vector<ThreadPass> passes;
};

// What one pass gives back: the bytes it moved and a read's folded loads.
struct PassDone {
    std::uint64_t bytes = 0;
    std::uint64_t folded = 0;
};

// What a thread does, each called on the thread itself with its index:
// prepare once it is pinned (take its block and first-touch it, so that the
// pages lie on the thread's own node); a pass once a round, between its
// clock readings; finish after the last round of every thread (give the
// block back), for each thread whose prepare went well.
using PrepareThread = std::function<Outcome(std::uint32_t thread)>;
using PassThread = std::function<PassDone(std::uint32_t thread)>;
using FinishThread = std::function<void(std::uint32_t thread)>;

// Runs one round: every thread's pass, started together, and back when the
// last has ended.
using RunRound = std::function<ThreadRound(const PassThread& pass)>;

// What the caller does once every thread is prepared: as many rounds as it
// wants, each pass of its choosing (a run to find how many repetitions
// make a pass long enough, then the timed rounds), on the same blocks.
using DriveRounds = std::function<Outcome(const RunRound& run_round)>;

// One thread on each of `cpus`, prepared, then driven by `drive` (on the
// calling thread, while the threads wait), then finished. Nothing is run
// when a thread cannot be started, pinned or prepared: the failure of the
// first that could not; else the failure `drive` gives, if any.
Outcome run_pinned_threads(const std::vector<std::uint32_t>& cpus, const PrepareThread& prepare,
                           const DriveRounds& drive, const FinishThread& finish);

// Every thread's bytes in the round.
std::uint64_t round_bytes(const ThreadRound& round);

// From the common start to the end of the last thread's pass: the time in
// which the round moved its bytes.
std::uint64_t round_span_ns(const ThreadRound& round);

// One thread's own time.
inline std::uint64_t pass_ns(const ThreadPass& pass)
{
    return pass.end_ns - pass.start_ns;
}
