// A stand-in for vantrel-bandwidth and vantrel-latency in the check's tests:
// their lines, written by their format modules, at rates the test chooses; it measures nothing.
//
// Usage: check_stand_in bandwidth|latency [PROGRAM_OPTION...]
//   STAND_IN_SCALE (default 1) multiplies every bandwidth and divides every
//   latency: 0.5 is a node twice as slow. STAND_IN_LOG names a file that
//   each run appends its words to, one run a line; with it, STAND_IN_SCALES
//   gives each run its own scale in turn ("0.5 0.5 1": the third run and
//   those after it at full speed). STAND_IN_FAIL=PROGRAM makes that program
//   end with status 3 and no output. STAND_IN_STAT names a file of /proc/stat
//   text that, with STAND_IN_LOG, each run changes in turn as
//   STAND_IN_STAT_CHANGES says, the last word for the runs after them:
//   "quiet" leaves it, "busy" adds other work to every CPU, "steal" stolen
//   time, "back" turns cpu0's busy time back, "gone" drops the last CPU.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/bandwidth_lines.h"
#include "format/cores_lines.h"
#include "format/latency_lines.h"

namespace {

constexpr int failed_status = 3;
constexpr std::uint64_t kb_per_mb = 1024;
constexpr std::uint32_t stand_in_threads = 4;

// One core's read rate at a block, in GB/s: a step at each of 32 Kb, 1 Mb
// and 32 Mb, where the caches of most machines end.
double read_rate(std::uint64_t block_kb)
{
    return block_kb <= 32 ? 400 : block_kb <= kb_per_mb ? 200 : block_kb <= 32 * kb_per_mb ? 80 : 20;
}

std::string value_after(const std::vector<std::string>& words, std::string_view option)
{
    for (std::size_t at = 0; at + 1 < words.size(); ++at) {
        if (words[at] == option) {
            return words[at + 1];
        }
    }
    return "";
}

bool has_word(const std::vector<std::string>& words, std::string_view word)
{
    for (const std::string& one : words) {
        if (one == word) {
            return true;
        }
    }
    return false;
}

// Ticks a change adds: 10 s of each CPU at the kernel's 100 a second,
// beyond anything a run of milliseconds could hold of its own.
constexpr std::uint64_t changed_ticks = 1000;
constexpr std::size_t user_field = 1;
constexpr std::size_t steal_field = 8;

// The /proc/stat text `text` as a run that met `change` leaves it.
std::string changed_stat(const std::string& text, const std::string& change)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream each_line(text);
    for (std::string line; std::getline(each_line, line);) {
        std::istringstream each_word(line);
        std::vector<std::string> words;
        for (std::string word; each_word >> word;) {
            words.push_back(word);
        }
        lines.push_back(words);
    }
    std::size_t last_cpu = lines.size();
    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::vector<std::string>& words = lines[at];
        if (words.size() <= steal_field || words[0].rfind("cpu", 0) != 0 || words[0] == "cpu") {
            continue;
        }
        last_cpu = at;
        const auto add = [&](std::size_t field, std::int64_t ticks) {
            words[field] = std::to_string(static_cast<std::int64_t>(std::stoull(words[field])) + ticks);
        };
        if (change == "busy") {
            add(user_field, changed_ticks);
        } else if (change == "steal") {
            add(steal_field, changed_ticks);
        } else if (change == "back" && words[0] == "cpu0") {
            add(user_field, -static_cast<std::int64_t>(changed_ticks));
        }
    }
    std::string changed;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (change == "gone" && at == last_cpu) {
            continue;
        }
        for (const std::string& word : lines[at]) {
            changed += word + (&word == &lines[at].back() ? "" : " ");
        }
        changed += '\n';
    }
    return changed;
}

void one_core(std::uint64_t max_mb, double scale)
{
    for (std::uint64_t block = 1; block <= max_mb * kb_per_mb; block *= 2) {
        for (const char* operation : {"read", "write", "copy"}) {
            BandwidthLine line;
            line.operation = operation;
            line.block_kb = block;
            line.width = "scalar";
            // Writes and copies at other rates than reads, so that a check
            // taking the wrong line shows.
            line.gigabytes_per_second = read_rate(block) * scale * (line.operation == "read" ? 1 : 3);
            line.lowest_gigabytes_per_second = line.gigabytes_per_second;
            line.highest_gigabytes_per_second = line.gigabytes_per_second;
            std::printf("%s\n", bandwidth_line_text(line).c_str());
        }
    }
}

void all_cores(std::uint64_t max_mb, double scale)
{
    for (std::uint32_t threads = 1; threads <= stand_in_threads; threads *= 2) {
        for (const auto& [operation, rate] :
             {std::pair{"read", 50.0}, std::pair{"write", 30.0}, std::pair{"copy", 40.0}}) {
            CoresLine line;
            line.threads = threads;
            line.level = "memory";
            line.operation = operation;
            line.block_kb = max_mb * kb_per_mb / threads;
            line.width = "scalar";
            line.gigabytes_per_second = rate * threads * scale;
            std::printf("%s\n", cores_line_text(line).c_str());
        }
    }
}

void latency(std::uint64_t block_kb, double scale)
{
    std::printf("%s\n\n", latency_banner_line("0").c_str());
    for (const std::string& line : latency_header_lines({1, 64, 4096, 1, 3, 5})) {
        std::printf("%s\n", line.c_str());
    }
    LatencyRow row;
    row.block_kb = static_cast<std::uint32_t>(block_kb);
    row.ns_per_load = 100 / scale;
    row.cycles_per_load = row.ns_per_load * 3;
    std::printf("\n%s\n", latency_line(row).c_str());
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    const std::string program = words.empty() ? "" : words.front();
    const char* scale_text = std::getenv("STAND_IN_SCALE");
    double scale = scale_text ? std::strtod(scale_text, nullptr) : 1;
    if (const char* log = std::getenv("STAND_IN_LOG")) {
        std::size_t runs_before = 0;
        std::ifstream before(log);
        for (std::string line; std::getline(before, line);) {
            ++runs_before;
        }
        if (const char* scales = std::getenv("STAND_IN_SCALES")) {
            std::istringstream each(scales);
            for (std::size_t at = 0; at <= runs_before && each >> scale; ++at) { }
        }
        const char* stat = std::getenv("STAND_IN_STAT");
        const char* changes = std::getenv("STAND_IN_STAT_CHANGES");
        if (stat && changes) {
            std::istringstream each(changes);
            std::string change;
            for (std::size_t at = 0; at <= runs_before && each >> change; ++at) { }
            std::ifstream before_run(stat);
            const std::string text((std::istreambuf_iterator<char>(before_run)), std::istreambuf_iterator<char>());
            before_run.close();
            std::ofstream(stat) << changed_stat(text, change);
        }
        std::ofstream file(log, std::ios::app);
        for (const std::string& word : words) {
            file << word << (&word == &words.back() ? "\n" : " ");
        }
    }
    if (const char* fail = std::getenv("STAND_IN_FAIL"); fail && program == fail) {
        return failed_status;
    }
    if (program == "bandwidth") {
        // Without --max-mb, every core's run takes a memory working set of its own.
        const std::string max_mb_text = value_after(words, "--max-mb");
        const std::uint64_t max_mb = max_mb_text.empty() ? 256 : std::strtoull(max_mb_text.c_str(), nullptr, 10);
        if (has_word(words, "--cores")) {
            all_cores(max_mb, scale);
        } else {
            one_core(max_mb, scale);
        }
        return 0;
    }
    if (program == "latency") {
        latency(std::strtoull(value_after(words, "--block-kb").c_str(), nullptr, 10), scale);
        return 0;
    }
    std::fprintf(stderr, "check_stand_in: bandwidth or latency, not '%s'\n", program.c_str());
    return 2;
}
