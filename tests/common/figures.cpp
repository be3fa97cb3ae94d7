// The benchmarks' printed figures under a clock of the test's own. Test
// support only: this clock stands in for the program's, and reads no real time.
#include "common/figures.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include <gtest/gtest.h>

#include "runtime/output.h"
#include "timing/clock.h"

// Answers read_interval_clock() from a scripted list of durations and catches what a run prints,
// so that printed figures can be compared exactly. A test calls start_fake_clock(), hands its run
// to printed_lines() and builds the expected figure with rate_of() and two_decimals(). The clock
// is shared state: without a restart, its readings and time carry on from the run before.
FakeClock fake_clock;

void start_fake_clock(std::vector<std::uint32_t> elapsed_units)
{
    fake_clock = FakeClock{};
    fake_clock.elapsed_units = std::move(elapsed_units);
}

std::uint32_t read_interval_clock()
{
    const std::uint32_t reading = fake_clock.readings++;
    if (fake_clock.on_reading) {
        fake_clock.on_reading(reading);
    }
    const std::uint32_t now = fake_clock.now;
    const bool start_of_run = reading % 2 == 0;
    const auto& elapsed = fake_clock.elapsed_units;
    // Even readings open a timed run and odd ones close it. With {91, 182}, reading 1 comes 91
    // after reading 0, reading 2 another 1000 later and reading 3 another 182 after that. The list
    // must not be empty, as its size is the divisor.
    fake_clock.now += start_of_run ? elapsed[reading / 2 % elapsed.size()] : 1000;
    return now;
}

std::vector<std::string> printed_lines(const std::function<void()>& run)
{
    // Text buffered earlier must leave before the switch, or it would land in the capture.
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    const int saved_stdout = dup(STDOUT_FILENO);
    if (capture == nullptr || saved_stdout < 0 || dup2(fileno(capture), STDOUT_FILENO) < 0) {
        ADD_FAILURE() << "cannot redirect standard output";
        return {};
    }
    run();
    (void)finish_output(); // the program's own buffer
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);

    std::vector<std::string> lines;
    std::string line;
    std::rewind(capture);
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) {
        lines.push_back(line + "(no line end)");
    }
    std::fclose(capture);
    return lines;
}

double rate_of(double megabytes, std::uint32_t elapsed_units)
{
    return megabytes * 91 / elapsed_units;
}

std::string two_decimals(double rate)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}
