// The pinned threads, their barrier and their clock readings. Between a
// thread's start and end readings there is its pass and nothing else.
#include "bandwidth/threads.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <system_error>
#include <thread>

#include "measure/monotonic.h"
#include "support/text.h"

namespace {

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

// Polls of the round counter before a waiting thread sleeps: enough to
// span the driving thread's work between two rounds, so that a thread
// starts its pass the moment the round is released, not when the system
// gets round to waking it.
constexpr std::uint32_t polls_before_sleeping = 1U << 22;

// What the threads and the driving thread share. The driving thread reads
// the common start and then releases a round by counting it; a thread sees
// the new count (it polls, sleeping only after a long wait), runs its pass
// and counts itself out of `running`. `pass` changes only while no thread
// is in a round. No timed pass touches any of it: a pass reads and writes
// only its own blocks, and its result goes to its own slot afterwards.
struct Shared {
    std::vector<ThreadPass> slots;
    std::uint64_t common_start_ns = 0;
    const PassThread* pass = nullptr; // null: no more rounds
    std::atomic<std::uint64_t> round{0};
    std::atomic<std::uint32_t> running{0};
};

// Waits until the round count differs from `seen`; gives the new count.
std::uint64_t next_round(const std::atomic<std::uint64_t>& round, std::uint64_t seen)
{
    for (std::uint32_t poll = 0; poll < polls_before_sleeping; ++poll) {
        const std::uint64_t now = round.load(std::memory_order_acquire);
        if (now != seen) {
            return now;
        }
    }
    round.wait(seen, std::memory_order_acquire);
    return round.load(std::memory_order_acquire);
}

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
    // Every thread and the driving thread meet once, when all are prepared.
    std::barrier prepared(static_cast<std::ptrdiff_t>(threads) + 1);

    const auto run_thread = [&](std::uint32_t thread) {
        Outcome failure = pin_to(cpus[thread]);
        if (!failure) {
            failure = prepare(thread);
        }
        failures[thread] = failure;
        prepared.arrive_and_wait();
        for (std::uint64_t seen = 0;;) {
            seen = next_round(shared.round, seen);
            if (shared.pass == nullptr) {
                break;
            }
            const std::uint64_t start_ns = monotonic_ns();
            const PassDone done = (*shared.pass)(thread);
            const std::uint64_t end_ns = monotonic_ns();
            shared.slots[thread] = {cpus[thread], start_ns, end_ns, done.bytes, done.folded};
            if (shared.running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                shared.running.notify_one();
            }
        }
        // Blocks go back only when every thread has stopped, so that no
        // unmapping disturbs a thread still timed.
        if (!failure) {
            finish(thread);
        }
    };

    // Releases the threads into a round (or, with no pass, out of the last).
    const auto release = [&](const PassThread* pass) {
        shared.pass = pass;
        shared.running.store(threads, std::memory_order_relaxed);
        shared.common_start_ns = monotonic_ns();
        shared.round.fetch_add(1, std::memory_order_release);
        shared.round.notify_all();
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
                prepared.arrive_and_drop();
            }
            break;
        }
    }

    prepared.arrive_and_wait(); // every thread started is prepared
    Outcome failure = start_failure;
    for (const Outcome& thread_failure : failures) {
        failure = failure ? failure : thread_failure;
    }
    if (!failure) {
        const RunRound run_round = [&](const PassThread& pass) {
            release(&pass);
            for (std::uint32_t left = threads; left != 0; left = shared.running.load(std::memory_order_acquire)) {
                shared.running.wait(left, std::memory_order_acquire);
            }
            return ThreadRound{shared.common_start_ns, shared.slots};
        };
        failure = drive(run_round);
    }
    release(nullptr); // no more rounds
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
