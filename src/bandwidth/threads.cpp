// The pinned threads, their barrier and their clock readings. Between a
// thread's start and end readings there is its pass and nothing else.
#include "bandwidth/threads.h"

#include <algorithm>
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

// What the threads and the driving thread share. The barrier's completion
// reads the common start, once, when the last of them arrives to start a
// round, before any is released; between rounds, `pass` and `stop` change
// only while every thread waits at the barrier.
struct Shared {
    std::vector<ThreadPass> slots;
    std::uint64_t common_start_ns = 0;
    const PassThread* pass = nullptr; // null: no more rounds
    std::uint64_t phase = 0;
};

} // namespace

Outcome run_pinned_threads(const std::vector<std::uint32_t>& cpus, const PrepareThread& prepare,
                           const DriveRounds& drive, const FinishThread& finish)
{
    const auto threads = static_cast<std::uint32_t>(cpus.size());
    Shared shared;
    // Every slot exists before a thread starts: no thread allocates while
    // another is timed.
    shared.slots.resize(threads);
    std::vector<Outcome> failures(threads);

    // The phases: 0, every thread prepared; then for each round its start
    // (odd) and its end (even); last a start with no pass, which stops the
    // threads. The driving thread takes part in all.
    const auto between_phases = [&shared]() noexcept {
        if (shared.phase++ % 2 == 1 && shared.pass != nullptr) {
            shared.common_start_ns = monotonic_ns();
        }
    };
    std::barrier barrier(static_cast<std::ptrdiff_t>(threads) + 1, between_phases);

    const auto run_thread = [&](std::uint32_t thread) {
        Outcome failure = pin_to(cpus[thread]);
        if (!failure) {
            failure = prepare(thread);
        }
        failures[thread] = failure;
        barrier.arrive_and_wait(); // prepared
        for (;;) {
            barrier.arrive_and_wait(); // the round starts, or there is none
            if (shared.pass == nullptr) {
                break;
            }
            const std::uint64_t start_ns = monotonic_ns();
            const PassDone done = (*shared.pass)(thread);
            const std::uint64_t end_ns = monotonic_ns();
            shared.slots[thread] = {cpus[thread], start_ns, end_ns, done.bytes, done.folded};
            barrier.arrive_and_wait(); // the round has ended everywhere
        }
        // Blocks go back only when every thread has stopped, so that no
        // unmapping disturbs a thread still timed.
        if (!failure) {
            finish(thread);
        }
    };

    std::vector<std::thread> running;
    running.reserve(threads);
    Outcome start_failure;
    for (std::uint32_t thread = 0; thread < threads; ++thread) {
        try {
            running.emplace_back(run_thread, thread);
        } catch (const std::system_error& error) {
            // The threads started wait for this one and those after it: each
            // takes its place at the barrier and leaves it.
            start_failure = Failure{format("cannot start thread %u of %u: %s", thread + 1, threads, error.what())};
            for (std::uint32_t left = thread; left < threads; ++left) {
                barrier.arrive_and_drop();
            }
            break;
        }
    }

    barrier.arrive_and_wait(); // every thread started is prepared
    Outcome failure = start_failure;
    for (const Outcome& thread_failure : failures) {
        failure = failure ? failure : thread_failure;
    }
    if (!failure) {
        const RunRound run_round = [&](const PassThread& pass) {
            shared.pass = &pass;
            barrier.arrive_and_wait(); // release the round
            barrier.arrive_and_wait(); // every pass has ended
            return ThreadRound{shared.common_start_ns, shared.slots};
        };
        failure = drive(run_round);
    }
    shared.pass = nullptr;
    barrier.arrive_and_wait(); // no more rounds
    for (std::thread& thread : running) {
        thread.join();
    }
    return failure;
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
