// The pinned-thread runner with a trivial pass: every thread on its own
// CPU before it prepares, every pass of a round after every thread has
// prepared and after every pass of the round before, each result its own,
// and nothing run when a thread cannot be pinned or prepared. No test here
// depends on how long anything takes.
#include <atomic>
#include <gtest/gtest.h>
#include <numeric>
#include <sched.h>

#include "bandwidth/threads.h"
#include "system/cpus.h"

namespace {

constexpr std::uint32_t rounds = 3;
constexpr std::size_t words_per_block = 4096;

// Up to four CPUs this process may use.
std::vector<std::uint32_t> some_cpus()
{
    const CpuSet allowed = read_cpu_facts(SystemRoots{}).allowed;
    std::vector<std::uint32_t> cpus(allowed.begin(), allowed.end());
    cpus.resize(std::min<std::size_t>(cpus.size(), 4));
    return cpus;
}

// What the trivial work saw, thread by thread.
struct Seen {
    std::vector<std::vector<std::uint64_t>> blocks;
    std::vector<int> cpu_at_prepare;
    std::vector<int> cpu_at_pass;
    std::vector<std::uint32_t> passes;
    std::vector<std::uint32_t> finished;
    std::atomic<std::uint32_t> prepared = 0;
    std::atomic<std::uint32_t> passes_done = 0;
    std::atomic<bool> early = false; // a pass before its round could start
    explicit Seen(std::size_t threads)
        : blocks(threads)
        , cpu_at_prepare(threads, -1)
        , cpu_at_pass(threads, -1)
        , passes(threads)
        , finished(threads)
    { }
};

PrepareThread prepare_block(Seen& seen)
{
    return [&seen](std::uint32_t thread) -> Outcome {
        seen.cpu_at_prepare[thread] = sched_getcpu();
        seen.blocks[thread].assign(words_per_block, thread + 1);
        ++seen.prepared;
        return std::nullopt;
    };
}

// Sums the block; gives the bytes it read, if it read every word.
PassThread sum_block(Seen& seen, std::uint32_t threads)
{
    return [&seen, threads](std::uint32_t thread) -> PassDone {
        const std::uint32_t round = seen.passes[thread]++;
        if (seen.prepared < threads || seen.passes_done < round * threads) {
            seen.early = true;
        }
        seen.cpu_at_pass[thread] = sched_getcpu();
        const std::vector<std::uint64_t>& block = seen.blocks[thread];
        const std::uint64_t sum = std::accumulate(block.begin(), block.end(), std::uint64_t{0});
        ++seen.passes_done;
        return {sum / (thread + 1) * sizeof(std::uint64_t), sum};
    };
}

FinishThread give_back(Seen& seen)
{
    return [&seen](std::uint32_t thread) {
        ++seen.finished[thread];
        seen.blocks[thread] = {};
    };
}

// Runs `rounds` rounds of the pass and keeps them.
DriveRounds drive_rounds(const PassThread& pass, std::vector<ThreadRound>& kept)
{
    return [&pass, &kept](const RunRound& run_round) -> Outcome {
        for (std::uint32_t round = 0; round < rounds; ++round) {
            kept.push_back(run_round(pass));
        }
        return std::nullopt;
    };
}

TEST(PinnedThreads, EveryThreadRunsOnItsCpuAndEveryRoundStartsTogether)
{
    const std::vector<std::uint32_t> cpus = some_cpus();
    ASSERT_FALSE(cpus.empty());
    const auto threads = static_cast<std::uint32_t>(cpus.size());
    Seen seen(threads);
    const PassThread pass = sum_block(seen, threads);
    std::vector<ThreadRound> kept;
    const Outcome failure = run_pinned_threads(cpus, prepare_block(seen), drive_rounds(pass, kept), give_back(seen));
    ASSERT_FALSE(failure) << failure->message;
    ASSERT_EQ(kept.size(), rounds);
    EXPECT_FALSE(seen.early);
    for (std::uint32_t thread = 0; thread < threads; ++thread) {
        EXPECT_EQ(seen.cpu_at_prepare[thread], static_cast<int>(cpus[thread])) << thread;
        EXPECT_EQ(seen.cpu_at_pass[thread], static_cast<int>(cpus[thread])) << thread;
        EXPECT_EQ(seen.passes[thread], rounds) << thread;
        EXPECT_EQ(seen.finished[thread], 1U) << thread;
    }
    for (const ThreadRound& round : kept) {
        ASSERT_EQ(round.passes.size(), threads);
        for (std::uint32_t thread = 0; thread < threads; ++thread) {
            const ThreadPass& pass_seen = round.passes[thread];
            EXPECT_EQ(pass_seen.cpu, cpus[thread]);
            EXPECT_EQ(pass_seen.bytes, words_per_block * sizeof(std::uint64_t));
            EXPECT_EQ(pass_seen.folded, words_per_block * (thread + 1));
            EXPECT_GE(pass_seen.start_ns, round.common_start_ns);
            EXPECT_GE(pass_seen.end_ns, pass_seen.start_ns);
            EXPECT_LE(pass_seen.end_ns - round.common_start_ns, round_span_ns(round));
        }
        EXPECT_EQ(round_bytes(round), threads * words_per_block * sizeof(std::uint64_t));
    }
    // Each round starts after the one before has ended everywhere.
    for (std::uint32_t round = 1; round < rounds; ++round) {
        const ThreadRound& before = kept[round - 1];
        EXPECT_GE(kept[round].common_start_ns, before.common_start_ns + round_span_ns(before));
    }
    // Each thread's result fills a cache line of its own.
    EXPECT_EQ(alignof(ThreadPass), 64U);
    EXPECT_EQ(sizeof(ThreadPass), 64U);
}

TEST(PinnedThreads, NothingRunsWhenAThreadCannotBePinnedOrPrepared)
{
    const std::vector<std::uint32_t> cpus = some_cpus();
    ASSERT_FALSE(cpus.empty());
    const std::uint32_t impossible = CPU_SETSIZE - 1; // no machine here has it
    ASSERT_FALSE(read_cpu_facts(SystemRoots{}).allowed.contains(impossible));

    std::vector<std::uint32_t> unpinnable = cpus;
    unpinnable.push_back(impossible);
    const auto threads = static_cast<std::uint32_t>(unpinnable.size());
    Seen seen(threads);
    const PassThread pass = sum_block(seen, threads);
    std::vector<ThreadRound> kept;
    const Outcome failure
        = run_pinned_threads(unpinnable, prepare_block(seen), drive_rounds(pass, kept), give_back(seen));
    ASSERT_TRUE(failure);
    EXPECT_EQ(
        failure->message.rfind("cannot run a thread on CPU " + std::to_string(impossible) + " (sched_setaffinity: ", 0),
        0U)
        << failure->message;
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(seen.passes_done, 0U);
    EXPECT_EQ(seen.prepared, cpus.size()); // the others prepared, and gave their blocks back
    for (std::size_t thread = 0; thread < cpus.size(); ++thread) {
        EXPECT_EQ(seen.finished[thread], 1U) << thread;
    }
    EXPECT_EQ(seen.finished.back(), 0U);

    // A prepare that fails: its failure, no round, no finish for it.
    Seen refused(cpus.size());
    const PrepareThread prepare_all_but_last = [&](std::uint32_t thread) -> Outcome {
        if (thread + 1 == cpus.size()) {
            return Failure{"no memory for the last block"};
        }
        return prepare_block(refused)(thread);
    };
    const PassThread refused_pass = sum_block(refused, threads);
    const Outcome short_of_memory
        = run_pinned_threads(cpus, prepare_all_but_last, drive_rounds(refused_pass, kept), give_back(refused));
    ASSERT_TRUE(short_of_memory);
    EXPECT_EQ(short_of_memory->message, "no memory for the last block");
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(refused.finished.back(), 0U);
}

TEST(PinnedThreads, TheDriverChoosesEachRoundsPassAndItsFailureIsTheRunsOwn)
{
    const std::vector<std::uint32_t> cpus = some_cpus();
    ASSERT_FALSE(cpus.empty());
    Seen seen(cpus.size());
    std::vector<std::uint64_t> bytes_seen;
    const DriveRounds drive = [&](const RunRound& run_round) -> Outcome {
        for (std::uint64_t bytes = 1; bytes <= 4; bytes *= 2) {
            bytes_seen.push_back(round_bytes(run_round([bytes](std::uint32_t) { return PassDone{bytes, 0}; })));
        }
        return Failure{"the driver stopped"};
    };
    const Outcome failure = run_pinned_threads(cpus, prepare_block(seen), drive, give_back(seen));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "the driver stopped");
    const std::uint64_t threads = cpus.size();
    EXPECT_EQ(bytes_seen, (std::vector<std::uint64_t>{threads, 2 * threads, 4 * threads}));
    EXPECT_EQ(seen.finished, std::vector<std::uint32_t>(cpus.size(), 1));
}

TEST(ThreadRounds, TheRoundRunsFromTheCommonStartToTheLastEnd)
{
    // A thread that started late and one that ended last: the round's time
    // is the common start to the last end, not any thread's own.
    ThreadRound round;
    round.common_start_ns = 1000;
    round.passes.resize(3);
    round.passes[0] = {0, 1010, 1500, 4000, 0};
    round.passes[1] = {1, 1400, 2600, 4000, 0};
    round.passes[2] = {2, 1005, 2200, 2000, 0};
    EXPECT_EQ(round_bytes(round), 10000U);
    EXPECT_EQ(round_span_ns(round), 1600U);
    EXPECT_EQ(pass_ns(round.passes[1]), 1200U);
    EXPECT_EQ(round_span_ns(ThreadRound{5, {}}), 0U);
}

} // namespace
