// The machine file: written and read back, every fact and each key alone;
// the writer's order and cleaning; the reader's warnings, unknown keys named.
#include <functional>
#include <limits>
#include <string_view>

#include <gtest/gtest.h>

#include "format/machine_file.h"

namespace {

// Facts for the whole-file round trip, which compares with ==. So the values must be ones the
// writer keeps as they are: no blanks at the ends, no line breaks, rates with one decimal at most.
// Two facts stay unset, build_facts and reference_none; the test of single keys covers them.
MachineFacts full_facts()
{
    MachineFacts facts;
    facts.host = "node017";
    facts.cpu_model = "AMD EPYC 7763 64-Core Processor";
    facts.cpu = 7;
    // In order of level, because the writer sorts the caches and a list in another order would not
    // compare equal once read back. The last has no count of sharing cpus, which leaves that part
    // off its line.
    facts.caches
        = {{1, CacheType::data, 32, 2}, {2, CacheType::unified, 512, 1}, {3, CacheType::unified, 32768, std::nullopt}};
    facts.memory_mb = 15724;
    facts.line_bytes = 64;
    facts.page_bytes = 4096;
    facts.kernel = "6.1.0-18-amd64";
    facts.transparent_huge_pages = "madvise";
    facts.governor = "performance";
    facts.date = "2026-12-22T07:35:47Z";
    facts.vantrel_version = "1.21";
    facts.compiler = "GNU 12.2.0";
    facts.build_flags = "-O3 -DNDEBUG -ffp-contract=off";
    facts.bandwidth_width = "avx512";
    facts.bandwidth_instructions = "AVX-512 (64-byte loads and stores)";
    facts.command = "/usr/bin/vantrel -if -m 128 -g 25";
    // These are written under the same key as the command, on lines of their own after it. The
    // reader takes the first such line as the command and the later ones as next commands, so
    // their order matters.
    facts.next_commands = {"/usr/bin/vantrel -ep -m 43 -g 11"};
    facts.load_average_before = "0.52 0.40 0.35";
    facts.load_average_after = "1.10 0.61 0.42";
    facts.other_work = "0.31 s in 61.20 s (0.5 %)";
    facts.steal_time = "0.00 s in 61.20 s (0.0 %)";
    facts.noise = "quiet";
    facts.other_cpus_busy = "312.40 s of 4410.00 s (7.1 %)";
    facts.other_cpus_steal_time = "0.00 s of 4410.00 s (0.0 %)";
    facts.noise_seen = "the other cpus' busy time";
    facts.noise_unseen = "their cache and memory traffic";
    facts.reference = Reference{{477733.0, 32794.9}, {476102.5, 31988.1}, 24, 131072, "1.21"};
    facts.chosen_because = {"-m 128: the sweeps' last blocks are 4 times the l3 cache", "-g 25: 100 units a line"};
    facts.slurm_job_id = "4711";
    facts.slurm_job_name = "vantrel-survey";
    facts.slurm_node_name = "node017";
    return facts;
}

TEST(MachineFile, ReadsBackEveryFactItWrote)
{
    const MachineFacts facts = full_facts();
    const MachineReading reading = read_machine_file(machine_file_text(facts));
    // The message calls front() on the list of warnings, which is fine: the streamed part is
    // evaluated when the expectation fails, and then the list has an entry.
    EXPECT_TRUE(reading.warnings.empty()) << reading.warnings.front().message;
    EXPECT_EQ(reading.machine, facts);
}

// Each fact alone: one line, read back as that fact and nothing else, so a
// key the writer and the reader spell differently shows here by its name.
TEST(MachineFile, ReadsBackEachKeyAlone)
{
    // Pairs the key expected in the file with a function that sets the one fact behind it.
    // "reference" stands here twice, once with rates and once with the reason there are none. A
    // cpu of 0 and a memory of 0 are found facts and must be written, unlike unset ones.
    const std::pair<const char*, std::function<void(MachineFacts&)>> facts[] = {
        {"host", [](MachineFacts& f) { f.host = "login-2"; }},
        {"cpu model", [](MachineFacts& f) { f.cpu_model = "Cortex-A72"; }},
        {"cpu", [](MachineFacts& f) { f.cpu = 0; }},
        {"l1d cache",
         [](MachineFacts& f) {
             f.caches = {{1, CacheType::data, 48, 1}};
         }},
        {"l2 cache",
         [](MachineFacts& f) {
             f.caches = {{2, CacheType::unified, 2048, std::nullopt}};
         }},
        {"memory", [](MachineFacts& f) { f.memory_mb = 0; }},
        {"line size", [](MachineFacts& f) { f.line_bytes = 128; }},
        {"page size", [](MachineFacts& f) { f.page_bytes = 65536; }},
        {"kernel", [](MachineFacts& f) { f.kernel = "6.1.0"; }},
        {"transparent huge pages", [](MachineFacts& f) { f.transparent_huge_pages = "never"; }},
        {"governor", [](MachineFacts& f) { f.governor = "schedutil"; }},
        {"date", [](MachineFacts& f) { f.date = "2026-12-22T07:35:47Z"; }},
        {"vantrel version", [](MachineFacts& f) { f.vantrel_version = "2.0"; }},
        {"compiler", [](MachineFacts& f) { f.compiler = "Clang 16.0.6"; }},
        {"build flags", [](MachineFacts& f) { f.build_flags = "-O2"; }},
        {"build facts", [](MachineFacts& f) { f.build_facts = "none in vantrel: it has no .vantrel_build section"; }},
        {"bandwidth width", [](MachineFacts& f) { f.bandwidth_width = "sse2"; }},
        {"bandwidth instructions", [](MachineFacts& f) { f.bandwidth_instructions = "SSE2"; }},
        {"command", [](MachineFacts& f) { f.command = "vantrel -e"; }},
        {"load average before", [](MachineFacts& f) { f.load_average_before = "0.00 0.01 0.05"; }},
        {"load average after", [](MachineFacts& f) { f.load_average_after = "0.00 0.01 0.05"; }},
        {"other work on cpu", [](MachineFacts& f) { f.other_work = "0.00 s in 1.00 s (0.0 %)"; }},
        {"steal time", [](MachineFacts& f) { f.steal_time = "0.00 s in 1.00 s (0.0 %)"; }},
        {"noise", [](MachineFacts& f) { f.noise = "quiet"; }},
        {"other cpus busy", [](MachineFacts& f) { f.other_cpus_busy = "1.00 s of 14.00 s (7.1 %)"; }},
        {"other cpus steal time", [](MachineFacts& f) { f.other_cpus_steal_time = "0.00 s of 14.00 s (0.0 %)"; }},
        {"noise seen", [](MachineFacts& f) { f.noise_seen = "busy time"; }},
        {"noise unseen", [](MachineFacts& f) { f.noise_unseen = "traffic"; }},
        {"reference",
         [](MachineFacts& f) {
             f.reference = Reference{{1.5, 0.1}, {2, 3}, 1, 1, "unknown"};
         }},
        {"reference", [](MachineFacts& f) { f.reference_none = "vantrel-bandwidth failed (exit status 2)"; }},
        {"chosen because", [](MachineFacts& f) { f.chosen_because = {"-g 4: the default"}; }},
        {"slurm job id", [](MachineFacts& f) { f.slurm_job_id = "12"; }},
        {"slurm job name", [](MachineFacts& f) { f.slurm_job_name = "survey"; }},
        {"slurm node name", [](MachineFacts& f) { f.slurm_node_name = "c1"; }},
    };
    for (const auto& [key, set] : facts) {
        MachineFacts one;
        set(one);
        const std::string text = machine_file_text(one);
        // The text before the first ": " is the key, and a first line end at the last byte shows
        // that a single line was written.
        EXPECT_EQ(text.substr(0, text.find(": ")), key);
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
        const MachineReading reading = read_machine_file(text);
        EXPECT_TRUE(reading.warnings.empty()) << key;
        EXPECT_EQ(reading.machine, one) << key;
    }
    // No facts give an empty file, not keys without values.
    EXPECT_EQ(machine_file_text(MachineFacts{}), "");
}

TEST(MachineFile, WritesTheFoundFactsInTheirOrder)
{
    MachineFacts facts = full_facts();
    // Out of order, with an instruction cache, which the file leaves out.
    facts.caches = {{3, CacheType::unified, 32768, 16},
                    {1, CacheType::instruction, 32, 2},
                    {1, CacheType::data, 32, 2},
                    {2, CacheType::unified, 512, 1}};
    // The order is the writer's own, not that of the fields as full_facts sets them: the reasons
    // for the choices come last, after the slurm lines. The instruction cache is gone, and "cpu"
    // is singular when one shares a cache.
    EXPECT_EQ(machine_file_text(facts),
              "host: node017\n"
              "cpu model: AMD EPYC 7763 64-Core Processor\n"
              "cpu: 7\n"
              "l1d cache: 32 Kb, shared by 2 cpus\n"
              "l2 cache: 512 Kb, shared by 1 cpu\n"
              "l3 cache: 32768 Kb, shared by 16 cpus\n"
              "memory: 15724 Mb\n"
              "line size: 64 bytes\n"
              "page size: 4096 bytes\n"
              "kernel: 6.1.0-18-amd64\n"
              "transparent huge pages: madvise\n"
              "governor: performance\n"
              "date: 2026-12-22T07:35:47Z\n"
              "vantrel version: 1.21\n"
              "compiler: GNU 12.2.0\n"
              "build flags: -O3 -DNDEBUG -ffp-contract=off\n"
              "bandwidth width: avx512\n"
              "bandwidth instructions: AVX-512 (64-byte loads and stores)\n"
              "command: /usr/bin/vantrel -if -m 128 -g 25\n"
              "command: /usr/bin/vantrel -ep -m 43 -g 11\n"
              "load average before: 0.52 0.40 0.35\n"
              "load average after: 1.10 0.61 0.42\n"
              "other work on cpu: 0.31 s in 61.20 s (0.5 %)\n"
              "steal time: 0.00 s in 61.20 s (0.0 %)\n"
              "noise: quiet\n"
              "other cpus busy: 312.40 s of 4410.00 s (7.1 %)\n"
              "other cpus steal time: 0.00 s of 4410.00 s (0.0 %)\n"
              "noise seen: the other cpus' busy time\n"
              "noise unseen: their cache and memory traffic\n"
              "reference: l1d read 477733.0 MiB/s, memory read 32794.9 MiB/s before; l1d read 476102.5 MiB/s, memory "
              "read 31988.1 MiB/s after; blocks 24 Kb and 131072 Kb; vantrel-bandwidth 1.21\n"
              "slurm job id: 4711\n"
              "slurm job name: vantrel-survey\n"
              "slurm node name: node017\n"
              "chosen because: -m 128: the sweeps' last blocks are 4 times the l3 cache\n"
              "chosen because: -g 25: 100 units a line\n");
}

TEST(MachineFile, LeavesOutWhatWasNotFoundAndKeepsEachValueOnItsLine)
{
    MachineFacts facts;
    // A value of blanks alone counts as not found, so no governor line is written.
    facts.governor = "   ";
    facts.date = "2026-12-22T07:35:47Z";
    // Line breaks and tabs become one space each and are not merged: the blank and the line end
    // after "-i" leave two spaces. Blanks and line ends at either end of a value are dropped, as
    // the job name below shows.
    facts.command = "vantrel -i \nkernel: forged\tword";
    // A job name is the user's own text: it is kept on its line like the rest.
    facts.slurm_job_name = " survey\nhost: elsewhere\r";
    const std::string text = machine_file_text(facts);
    EXPECT_EQ(text,
              "date: 2026-12-22T07:35:47Z\ncommand: vantrel -i  kernel: forged word\n"
              "slurm job name: survey host: elsewhere\n");
    const MachineFacts read = read_machine_file(text).machine;
    // The text "kernel: forged" stays within the command's value. Had the line break been kept,
    // the reader would have taken it for a fact of its own.
    EXPECT_EQ(read.kernel, "") << "a value never becomes a line of its own";
    EXPECT_EQ(read.host, "");
}

// The recorder never writes what a reader refuses: a value of megabytes
// (a compiler line in a build's facts) is cut short, saying so, and a cache
// size no reader takes is left out.
TEST(MachineFile, NeverWritesWhatItsReaderRefuses)
{
    MachineFacts facts;
    // The second cache is one Kb past the largest size the reader takes, so the writer must drop
    // that line and keep the first.
    facts.caches = {{1, CacheType::data, 48, 1}, {3, CacheType::unified, most_cache_kb + 1, 8}};
    // Three-byte characters, so that a cut in the middle of one would show.
    std::string compiler;
    // Each piece is 7 bytes, four of ASCII and three for the euro sign, repeated until the text
    // reaches 3 MiB, far past what one value may hold.
    while (compiler.size() < (std::size_t{3} << 20)) {
        compiler += "g++ \u20ac";
    }
    facts.compiler = compiler;
    // A value of exactly the limit must come back whole, which fixes the limit as inclusive.
    facts.kernel = std::string(most_machine_value_bytes, 'k'); // just fits
    const std::string text = machine_file_text(facts);
    EXPECT_LT(text.size(), std::size_t{64} << 10);
    const MachineReading reading = read_machine_file(text);
    EXPECT_TRUE(reading.warnings.empty());
    EXPECT_EQ(reading.machine.caches, (std::vector<Cache>{{1, CacheType::data, 48, 1}}));
    EXPECT_EQ(reading.machine.kernel, facts.kernel);
    const std::string& read = reading.machine.compiler;
    EXPECT_LE(read.size(), most_machine_value_bytes);
    // The note is searched for from the end. Its position is also the number of bytes of the
    // compiler's text that were kept, and the checks below use it that way.
    const std::size_t note = read.rfind(" [");
    ASSERT_NE(note, std::string::npos);
    EXPECT_TRUE(compiler.starts_with(read.substr(0, note)));
    // In UTF-8 a byte of the form 10xxxxxx continues a character. The first byte left out must not
    // be one: the euro sign is E2 82 AC, so a cut before 82 would fail, while one before E2 or
    // before a "g" passes.
    EXPECT_NE(static_cast<unsigned char>(compiler[note]) & 0xC0, 0x80) << "cut at a character's start";
    // The count covers the bytes dropped from the original text, not those over the limit, since
    // the note itself takes up room in the value.
    EXPECT_EQ(read.substr(note), " [" + std::to_string(compiler.size() - note) + " more bytes left out]");
}

TEST(MachineFile, AReferenceIsWrittenOnOneLineOrAsNoneWithWhy)
{
    MachineFacts facts;
    // Some of these rates do not survive the round trip: 91300.25 lies exactly between two values
    // of one decimal and is written as 91300.2. So the text is compared here, not the facts.
    facts.reference = Reference{{91234.5, 10234.5}, {91300.25, 10250}, 24, 131072, "1.21"};
    EXPECT_EQ(machine_file_text(facts),
              "reference: l1d read 91234.5 MiB/s, memory read 10234.5 MiB/s before; l1d read 91300.2 MiB/s, memory "
              "read 10250.0 MiB/s after; blocks 24 Kb and 131072 Kb; vantrel-bandwidth 1.21\n");
    // A reference the reader would refuse is written as none.
    const std::pair<std::function<void(Reference&)>, std::string> unreadable[] = {
        {[](Reference& r) { r.before.l1d_mib_per_s = std::numeric_limits<double>::quiet_NaN(); },
         "its rates could not be read"},
        {[](Reference& r) { r.after.memory_mib_per_s = 0; }, "its rates could not be read"},
        {[](Reference& r) { r.version = "1.2; 3"; }, "its rates could not be read"},
        {[](Reference& r) { r.version = ""; }, "its rates could not be read"},
    };
    // A rate that is NaN or zero, a version holding the "; " that separates the parts, and an
    // empty version each turn the whole line into "none" with a reason. Every case spoils its own
    // copy, so one cannot hide another.
    for (const auto& [spoil, why] : unreadable) {
        MachineFacts spoilt = facts;
        spoil(*spoilt.reference);
        EXPECT_EQ(machine_file_text(spoilt), "reference: none (" + why + ")\n");
    }
    MachineFacts none;
    // The reason is three times the longest value and has to be cut. The closing bracket must
    // survive the cut, as the reader refuses "none (" without it. "none (" and ")" take their
    // share of the value, so the reason read back is shorter than the limit.
    none.reference_none = std::string(3 * most_machine_value_bytes, 'x');
    const MachineReading reading = read_machine_file(machine_file_text(none));
    EXPECT_TRUE(reading.warnings.empty()) << "a long reason keeps its closing bracket";
    EXPECT_LT(reading.machine.reference_none.size(), most_machine_value_bytes);
}

TEST(MachineFile, RefusesAMalformedReferenceLine)
{
    const std::string good = "l1d read 91234.5 MiB/s, memory read 10234.5 MiB/s before; l1d read 91300.2 MiB/s, "
                             "memory read 10250.0 MiB/s after; blocks 24 Kb and 131072 Kb; vantrel-bandwidth 1.21";
    // The good line must be readable first; otherwise the spoilt ones below would be refused for
    // some other cause and prove nothing.
    ASSERT_TRUE(read_machine_file("reference: " + good + "\n").warnings.empty());
    // Replaces the first occurrence of a piece in a copy of the good line. The piece must occur in
    // it: find would otherwise return npos and replace would throw std::out_of_range.
    const auto spoilt = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    // Each value differs from a good one in one respect. Rates must be plain decimals above zero,
    // so "9e4" is refused although it is a number, and a "none" needs a reason in closed brackets.
    const std::string values[] = {
        spoilt("91234.5", "-91234.5"),
        spoilt("91234.5", "0.0"),
        spoilt("91234.5", "inf"),
        spoilt("91234.5", "9e4"),
        spoilt("91234.5", ""),
        spoilt("10234.5 MiB/s before", "10234.5 Mb/s before"),
        spoilt(" before", ""),
        spoilt(" after", " later"),
        spoilt("24 Kb and ", "24 Kb, "),
        spoilt("131072 Kb", "131072"),
        spoilt("24 Kb", "0 Kb"),
        spoilt("vantrel-bandwidth 1.21", "vantrel-bandwidth "),
        spoilt("vantrel-bandwidth", "vantrel"),
        spoilt("; vantrel-bandwidth 1.21", ""),
        good + "; more",
        "none ()",
        "none (no closing bracket",
        "none",
    };
    for (const std::string& value : values) {
        // The host line comes first so that the bad line is number 2, which checks the line number
        // in the warning, and so that a fact beside a bad line is seen to be kept.
        const MachineReading reading = read_machine_file("host: h\nreference: " + value + "\n");
        ASSERT_EQ(reading.warnings.size(), 1U) << value;
        EXPECT_EQ(reading.warnings[0].line_number, 2U);
        EXPECT_EQ(reading.warnings[0].message, "cannot read the value of \"reference\"; left out");
        // A refused line sets neither the rates nor a reason, so a malformed reference cannot be
        // mistaken for one that was recorded as none.
        EXPECT_FALSE(reading.machine.reference) << value;
        EXPECT_EQ(reading.machine.reference_none, "") << value;
        EXPECT_EQ(reading.machine.host, "h");
    }
}

TEST(MachineFile, WarnsOfLinesItCannotUseByTheirKeyAndKeepsTheRest)
{
    const MachineReading reading = read_machine_file("cpu model: Some CPU\r\n"
                                                     "fan speed: 1200 rpm\n"
                                                     "\n"
                                                     "just words\n"
                                                     "cpu: fourteen\n"
                                                     "l2 cache: 1 Mb, shared by 2 cpus\n"
                                                     "l3 cache: 16384 Kb, shared by 2 cores\n"
                                                     "l1d cache: 48 Kb\n"
                                                     "memory: 2048\n"
                                                     "line size: 64\n"
                                                     "l1i cache: 32 Kb\n"
                                                     "date: 2026-12-22T07:35:47Z\n"
                                                     "bell\a: ring\n");
    const std::pair<std::size_t, std::string> expected[] = {
        {2, "unknown key \"fan speed\"; left out"},
        {4, "not a \"key: value\" line; left out"},
        {5, "cannot read the value of \"cpu\"; left out"},
        {6, "cannot read the value of \"l2 cache\"; left out"},
        {7, "cannot read the value of \"l3 cache\"; left out"},
        {9, "cannot read the value of \"memory\"; left out"},
        {10, "cannot read the value of \"line size\"; left out"},
        {11, "unknown key \"l1i cache\"; left out"},
        {13, "unknown key \"bell?\"; left out"}, // no control byte reaches the terminal
    };
    // An assertion, as the loop indexes the warnings by the length of the expected list and would
    // run past a shorter one.
    ASSERT_EQ(reading.warnings.size(), std::size(expected));
    for (std::size_t at = 0; at < std::size(expected); ++at) {
        EXPECT_EQ(reading.warnings[at].line_number, expected[at].first);
        EXPECT_EQ(reading.warnings[at].message, expected[at].second);
    }
    const MachineFacts& machine = reading.machine;
    EXPECT_EQ(machine.cpu_model, "Some CPU") << "a CR LF line end is one line end";
    // A value that cannot be read leaves its fact unset, not 0, which a file may state as a real
    // value.
    EXPECT_FALSE(machine.cpu);
    EXPECT_FALSE(machine.memory_mb);
    EXPECT_FALSE(machine.line_bytes);
    // Of the three cache lines just the l1d one was readable, and it has no count of sharing cpus.
    ASSERT_EQ(machine.caches.size(), 1u);
    EXPECT_EQ(machine.caches[0], (Cache{1, CacheType::data, 48, std::nullopt}));
    EXPECT_EQ(machine.date, "2026-12-22T07:35:47Z");
}

} // namespace
