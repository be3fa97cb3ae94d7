// The pinned threads, their barrier and their clock readings. Between a
// thread's start and end readings there is its pass and nothing else.
#include "bandwidth/threads.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <system_error>
#include <thread>

#include "support/text.h"

namespace {

std::uint64_t monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
}

// Binds the calling thread to `cpu` alone.
Outcome pin_to(std::uint32_t cpu)
{
    if (cpu >= CPU_SETSIZE) {
        return Failure{format("cannot run a thread on CPU %u: beyond the %d CPUs a mask holds", cpu, CPU_SETSIZE)};
    }
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(cpu, &mask);
    if (sched_setaffinity(0, sizeof mask, &mask) != 0) {
        return Failure{format("cannot run a thread on CPU %u (sched_setaffinity: %s)", cpu, std::strerror(errno))};
    }
    return std::nullopt;
}

// What the barrier's completion does between phases: after the first
// (every thread prepared) it stops the run if one failed; before each
// round it reads the common start, once, while every thread waits.
struct Phases {
    std::vector<ThreadRound>* rounds = nullptr;
    std::atomic<bool>* failed = nullptr;
    bool* stopped = nullptr;
    std::uint32_t next = 0;
};

} // namespace

Result<std::vector<ThreadRound>> run_pinned_threads(const std::vector<std::uint32_t>& cpus, std::uint32_t rounds,
                                                    const PrepareThread& prepare, const PassThread& pass,
                                                    const FinishThread& finish)
{
    const auto threads = static_cast<std::uint32_t>(cpus.size());
    // Every slot exists before a thread starts: no thread allocates while
    // another is timed.
    std::vector<ThreadRound> results(rounds);
    for (ThreadRound& round : results) {
        round.passes.resize(threads);
    }
    std::vector<Outcome> failures(threads);
    std::atomic<bool> failed = false;
    bool stopped = false;

    // Phases: 0 after prepare, 1..rounds each before a round, then one after
    // the last round so that no block is given back while another thread
    // is timed.
    Phases phases{&results, &failed, &stopped, 0};
    const auto between_phases = [&phases, rounds]() noexcept {
        const std::uint32_t phase = phases.next++;
        if (phase == 0) {
            *phases.stopped = phases.failed->load();
        } else if (phase <= rounds) {
            (*phases.rounds)[phase - 1].common_start_ns = monotonic_ns();
        }
    };
    std::barrier barrier(static_cast<std::ptrdiff_t>(threads), between_phases);

    const auto run_thread = [&](std::uint32_t thread) {
        Outcome failure = pin_to(cpus[thread]);
        if (!failure) {
            failure = prepare(thread);
        }
        if (failure) {
            failures[thread] = failure;
            failed = true;
        }
        barrier.arrive_and_wait();
        if (!stopped) {
            for (std::uint32_t round = 0; round < rounds; ++round) {
                ThreadPass& slot = results[round].passes[thread];
                barrier.arrive_and_wait();
                const std::uint64_t start_ns = monotonic_ns();
                const std::uint64_t bytes = pass(thread);
                const std::uint64_t end_ns = monotonic_ns();
                slot = {cpus[thread], start_ns, end_ns, bytes};
            }
            barrier.arrive_and_wait();
        }
        if (!failure) {
            finish(thread);
        }
    };

    std::vector<std::thread> running;
    running.reserve(threads);
    for (std::uint32_t thread = 0; thread < threads; ++thread) {
        try {
            running.emplace_back(run_thread, thread);
        } catch (const std::system_error& error) {
            // The threads started wait for this one and those after it: each
            // arrives, failed, in its own place and leaves the barrier.
            failures[thread] = Failure{format("cannot start thread %u of %u: %s", thread + 1, threads, error.what())};
            failed = true;
            for (std::uint32_t left = thread; left < threads; ++left) {
                barrier.arrive_and_drop();
            }
            break;
        }
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    for (const Outcome& failure : failures) {
        if (failure) {
            return {std::nullopt, *failure};
        }
    }
    return {results, {}};
}

std::uint64_t round_bytes(const ThreadRound& round)
{
    std::uint64_t bytes = 0;
    for (const ThreadPass& pass : round.passes) {
        bytes += pass.bytes;
    }
    return bytes;
}

std::uint64_t round_span_ns(const ThreadRound& round)
{
    std::uint64_t last_end_ns = round.common_start_ns;
    for (const ThreadPass& pass : round.passes) {
        last_end_ns = std::max(last_end_ns, pass.end_ns);
    }
    return last_end_ns - round.common_start_ns;
}
