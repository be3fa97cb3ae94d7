// vantrel-record run as a user runs it, with standard error not a
// terminal: the saved outputs against a direct run of vantrel, the machine
// files, the CPU pinning, interrupted runs, and every refusal and failure.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "format/bandwidth_lines.h"
#include "format/machine_file.h"

#include "common/files.h"
#include "common/rates.h"
#include "format/version.h"
#include "record/cpus.h"
#include "record/options.h"
#include "record/reference.h"
#include "record_run.h"
#include "system/topology.h"

namespace {

const std::string fixtures = RECORD_FIXTURES;

CpuSet own_cpus()
{
    CpuSet cpus;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &mask)) {
                cpus.insert(static_cast<std::uint32_t>(cpu));
            }
        }
    }
    return cpus;
}

// The last CPU this process may use that is online.
std::uint32_t last_usable_cpu()
{
    CpuSet usable = own_cpus();
    if (const auto online = read_cpu_list(read_file("/sys/devices/system/cpu/online"))) {
        std::erase_if(usable, [&](std::uint32_t cpu) { return online->count(cpu) == 0; });
    }
    return usable.empty() ? 0 : *usable.rbegin();
}

// The machine file read by the rules its readers follow: every line is
// "key: value" with a value, and the known keys come in this order.
std::vector<std::pair<std::string, std::string>> machine_lines(const std::string& text)
{
    const std::vector<std::string> order = {"host",
                                            "cpu model",
                                            "cpu",
                                            "cache",
                                            "memory",
                                            "line size",
                                            "page size",
                                            "kernel",
                                            "transparent huge pages",
                                            "governor",
                                            "date",
                                            "vantrel version",
                                            "compiler",
                                            "build flags",
                                            "build facts",
                                            "bandwidth width",
                                            "bandwidth instructions",
                                            "command",
                                            "load average before",
                                            "load average after",
                                            "other work on cpu",
                                            "steal time",
                                            "noise",
                                            "other cpus busy",
                                            "other cpus steal time",
                                            "noise seen",
                                            "noise unseen",
                                            "reference",
                                            "slurm job id",
                                            "slurm job name",
                                            "slurm node name",
                                            "chosen because"};
    static const std::regex cache_key("l([0-9]+)d? cache");
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t last_rank = 0;
    unsigned long last_level = 0;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);) {
        const std::size_t colon = line.find(": ");
        EXPECT_NE(colon, std::string::npos) << line;
        EXPECT_GT(line.size(), colon + 2) << "empty value: " << line;
        const std::string key = line.substr(0, colon);
        std::smatch level;
        const bool cache = std::regex_match(key, level, cache_key);
        const auto known = std::find(order.begin(), order.end(), cache ? "cache" : key);
        EXPECT_NE(known, order.end()) << "unknown key: " << line;
        const auto rank = static_cast<std::size_t>(known - order.begin());
        EXPECT_GE(rank, last_rank) << "out of order: " << line;
        if (cache) {
            EXPECT_GE(std::stoul(level[1]), last_level) << line;
            last_level = std::stoul(level[1]);
        }
        last_rank = rank;
        lines.emplace_back(key, line.substr(colon + 2));
    }
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return lines;
}

std::string value_of(const std::vector<std::pair<std::string, std::string>>& lines, const std::string& key)
{
    for (const auto& [name, value] : lines) {
        if (name == key) {
            return value;
        }
    }
    return "";
}

std::string real_path(const std::string& path)
{
    std::error_code error;
    return std::filesystem::canonical(path, error).string();
}

TEST(Record, SavesEachRunAsVantrelWritesItIntoAFile)
{
    ScratchDirectory dir;
    const std::vector<std::string> vantrel_options = {"-ie", "-g", "0", "-m", "1"};
    std::vector<std::string> arguments = {"--runs", "2", dir.path + "/box"};
    arguments.insert(arguments.end(), vantrel_options.begin(), vantrel_options.end());
    // No vantrel on PATH: the one built beside vantrel-record is run
    // (natively; a cross build's goes through its script).
    const auto before = std::chrono::system_clock::now();
    // The CPU vantrel-record runs vantrel on by default, as the system's
    // counts of interrupts stood before the run and after it: the devices'
    // interrupts go on landing while it runs.
    const std::uint32_t default_cpu_before = *choose_cpu(std::nullopt, read_cpu_facts(SystemRoots{})).value;
    RunSetup no_path;
    no_path.environment = {{"PATH", "/nonexistent"}};
    const ProgramRun run = run_recorder(arguments, no_path);
    const auto after = std::chrono::system_clock::now();
    const std::uint32_t default_cpu_after = *choose_cpu(std::nullopt, read_cpu_facts(SystemRoots{})).value;
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Its one line: how long it took, and the report that reads the runs.
    EXPECT_TRUE(is_closing_line(without_disturbances(run.err),
                                "vantrel-report --repeats " + dir.path + "/box-1.txt " + dir.path + "/box-2.txt"))
        << run.err;
    EXPECT_EQ(file_names(dir.path),
              (std::vector<std::string>{"box-1.machine", "box-1.txt", "box-2.machine", "box-2.txt"}));

    const ProgramRun direct = run_child(vantrel_command(vantrel_options));
    ASSERT_EQ(direct.exit_status, 0);
    for (const char* saved : {"/box-1.txt", "/box-2.txt"}) {
        EXPECT_EQ(rates_hidden(read_file(dir.path + saved)), rates_hidden(direct.out)) << saved;
    }

    const auto lines = machine_lines(read_file(dir.path + "/box-1.machine"));
    EXPECT_EQ(value_of(lines, "vantrel version"), vantrel_version);
    EXPECT_NE(value_of(lines, "kernel"), "");
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(value_of(lines, "host"), host);
    const std::string command = value_of(lines, "command");
    const std::size_t blank = command.find(' ');
    EXPECT_EQ(command.substr(blank), " -ie -g 0 -m 1");
    // The vantrel of this build tells its compiler; a script in between
    // (a cross build's) is not that vantrel.
    EXPECT_EQ(real_path(command.substr(0, blank)), real_path(recorded_vantrel()));
    // The vantrel run tells its compiler and flags from its own file; a
    // script in between (a cross build's) has none, and the file says so.
    EXPECT_EQ(value_of(lines, "compiler").empty(), through_script());
    EXPECT_EQ(value_of(lines, "build flags").find("-fno-strict-aliasing") != std::string::npos, !through_script());
    EXPECT_EQ(value_of(lines, "build facts"),
              through_script() ? "not known: " + recorded_vantrel() + " is not an ELF file" : "");
    // Its noise: the load average and the CPU's times are there on Linux.
    EXPECT_NE(value_of(lines, "load average before"), "");
    EXPECT_NE(value_of(lines, "load average after"), "");
    EXPECT_TRUE(value_of(lines, "other work on cpu").ends_with(" %)")) << value_of(lines, "other work on cpu");
    EXPECT_TRUE(value_of(lines, "noise") == "quiet" || value_of(lines, "noise") == "disturbed by other work");
    EXPECT_EQ(value_of(lines, "chosen because"), ""); // the options were the user's

    // The CPU: the one chosen away from the devices' interrupts.
    const std::string cpu = value_of(lines, "cpu");
    EXPECT_TRUE(cpu == std::to_string(default_cpu_before) || cpu == std::to_string(default_cpu_after)) << cpu;

    // The date is the run's start in UTC, to the second.
    const std::string date = value_of(lines, "date");
    EXPECT_TRUE(std::regex_match(date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"))) << date;
    std::tm utc{};
    ASSERT_NE(strptime(date.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc), nullptr);
    const auto recorded = std::chrono::system_clock::from_time_t(timegm(&utc));
    EXPECT_GE(recorded, std::chrono::floor<std::chrono::seconds>(before));
    EXPECT_LE(recorded, after);
}

TEST(Record, PinsVantrelToTheChosenCpuAndTrustsOnlyItsBannerFromElsewhere)
{
    ScratchDirectory dir;
    const std::uint32_t cpu = *own_cpus().begin();
    const std::string stand_in = fixtures + "/affinity-vantrel";
    const ProgramRun run = run_recorder(
        {"--runs", "1", "--cpu", std::to_string(cpu), "--vantrel", stand_in, dir.path + "/pinned", "-i"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // vantrel-record itself keeps off that CPU, where it has another.
    CpuSet recorder_cpus = own_cpus();
    if (recorder_cpus.size() > 1) {
        recorder_cpus.erase(cpu);
    }
    EXPECT_EQ(read_file(dir.path + "/pinned-1.txt"),
              "Vantrel (DOS) v0.9 - a stand-in\nCpus_allowed_list:\t" + std::to_string(cpu) + "\nCpus_allowed_list:\t"
                  + cpu_list_text(recorder_cpus) + "\nINTEGER | WRITING      1 Kb block: 13554.04 Mb/s\n");
    const auto lines = machine_lines(read_file(dir.path + "/pinned-1.machine"));
    EXPECT_EQ(value_of(lines, "cpu"), std::to_string(cpu));
    // Not this build's vantrel: its version from its banner, and no
    // compiler or flags, its file carrying none.
    EXPECT_EQ(value_of(lines, "vantrel version"), "0.9");
    EXPECT_EQ(value_of(lines, "compiler"), "");
    EXPECT_EQ(value_of(lines, "build flags"), "");
    EXPECT_EQ(value_of(lines, "build facts"), "not known: " + stand_in + " is not an ELF file");
    EXPECT_EQ(value_of(lines, "command"), stand_in + " -i");
}

// The companions are run as vantrel is, from the words after --latency or
// --bandwidth, each named in the machine file; a --cores run alone is
// started on every CPU the recorder may use, its threads pinning themselves.
TEST(Record, RunsTheCompanionsPinnedAndACoresRunOnEveryAllowedCpu)
{
    ScratchDirectory dir;
    const std::uint32_t cpu = *own_cpus().begin();
    const std::string stand_in = fixtures + "/affinity-vantrel";
    const struct {
        std::vector<std::string> words;
        std::string allowed;
        std::string command;
    } cases[] = {
        {{"--vantrel-latency", stand_in, "lat", "--latency", "--huge"}, std::to_string(cpu), stand_in + " --huge"},
        {{"--vantrel-bandwidth", stand_in, "one", "--bandwidth"}, std::to_string(cpu), stand_in},
        {{"--vantrel-bandwidth", stand_in, "all", "--bandwidth", "--cores", "all"},
         cpu_list_text(own_cpus()),
         stand_in + " --cores all"},
    };
    for (const auto& c : cases) {
        // No vantrel is needed, nor looked for.
        std::vector<std::string> arguments{"--runs", "1", "--cpu", std::to_string(cpu), "--vantrel", "/nonexistent"};
        arguments.insert(arguments.end(), c.words.begin(), c.words.end());
        const std::string name = dir.path + "/" + arguments[8];
        arguments[8] = name;
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ProgramRun run = run_recorder(arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const std::string output = read_file(name + "-1.txt");
        EXPECT_EQ(output.substr(0, output.find('\n', output.find('\n') + 1)),
                  "Vantrel (DOS) v0.9 - a stand-in\nCpus_allowed_list:\t" + c.allowed);
        const auto lines = machine_lines(read_file(name + "-1.machine"));
        EXPECT_EQ(value_of(lines, "command"), c.command);
        EXPECT_EQ(value_of(lines, "page size"), std::to_string(sysconf(_SC_PAGESIZE)) + " bytes");
        // The noise of a run on every CPU is not the run's CPU's to tell;
        // the load average still is there.
        EXPECT_EQ(value_of(lines, "noise unseen").find("whose own threads fill the other cpus") != std::string::npos,
                  c.command.ends_with("all"));
        if (sysconf(_SC_NPROCESSORS_ONLN) > 1) { // a machine of one CPU has no others to tell of
            EXPECT_EQ(value_of(lines, "other cpus busy").empty(), c.command.ends_with("all"));
        }
        EXPECT_NE(value_of(lines, "load average after"), "");
    }
    const ProgramRun missing
        = run_recorder({"--vantrel-latency", "/nonexistent/latency", dir.path + "/x", "--latency"});
    EXPECT_EQ(missing.exit_status, 127);
    EXPECT_NE(missing.err.find("/nonexistent/latency"), std::string::npos) << missing.err;
    const ProgramRun help = run_recorder({dir.path + "/x", "--bandwidth", "--help"});
    EXPECT_EQ(help.exit_status, 2);
    EXPECT_NE(help.err.find("the options for vantrel-bandwidth run no measurement"), std::string::npos) << help.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/x-1.txt"));
}

// The built vantrel-latency and vantrel-bandwidth, recorded as the user
// would: their lines saved as written, the line and page sizes the chase
// ran with and the width the streams chose beside them.
TEST(Record, RecordsTheBuiltLatencyAndBandwidthPrograms)
{
    if (through_script()) {
        GTEST_SKIP() << "a cross build's programs run only through the emulator's scripts here";
    }
    ScratchDirectory dir;
    const ProgramRun run = run_recorder(
        {"--runs", "1", dir.path + "/lat", "--latency", "--max-mb", "1", "--rounds", "1", "--loads", "64"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string output = read_file(dir.path + "/lat-1.txt");
    EXPECT_TRUE(output.starts_with("Vantrel latency v")) << output;
    EXPECT_NE(output.find("LATENCY base            1024 Kb block:"), std::string::npos) << output;
    const auto lines = machine_lines(read_file(dir.path + "/lat-1.machine"));
    EXPECT_NE(output.find("line size: " + value_of(lines, "line size")), std::string::npos) << output;
    EXPECT_NE(output.find("page size: " + value_of(lines, "page size")), std::string::npos) << output;
    EXPECT_EQ(value_of(lines, "vantrel version"), vantrel_version);
    EXPECT_TRUE(value_of(lines, "command").ends_with("vantrel-latency --max-mb 1 --rounds 1 --loads 64"));

    // The bandwidth program's width and instruction set, as its header says.
    const ProgramRun wide
        = run_recorder({"--runs", "1", dir.path + "/wide", "--bandwidth", "--max-mb", "1", "--rounds", "1"});
    ASSERT_EQ(wide.exit_status, 0) << wide.err;
    const std::optional<BandwidthHeader> header = read_bandwidth_header(read_file(dir.path + "/wide-1.txt"));
    ASSERT_TRUE(header);
    const auto wide_lines = machine_lines(read_file(dir.path + "/wide-1.machine"));
    EXPECT_EQ(value_of(wide_lines, "bandwidth width"), header->width);
    EXPECT_EQ(value_of(wide_lines, "bandwidth instructions"), header->instructions);
    EXPECT_FALSE(header->width.empty());
}

// Each run's reference, taken with the built vantrel-bandwidth beside the
// recorder before and after it: the machine file names its two blocks from
// the run's caches and its rates; a vantrel-bandwidth that fails or cannot
// be found leaves the run recorded, with a reference of none and why.
TEST(Record, TakesAReferenceWithEachRunOrSaysWhyNone)
{
    if (through_script()) {
        GTEST_SKIP() << "a cross build's programs run only through the emulator's scripts here";
    }
    ScratchDirectory dir;
    const ProgramRun run = run_recorder({"--runs", "1", dir.path + "/box", "-i", "-g", "0", "-m", "1"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const MachineReading reading = read_machine_file(read_file(dir.path + "/box-1.machine"));
    const std::optional<Reference>& reference = reading.machine.reference;
    ASSERT_TRUE(reference) << read_file(dir.path + "/box-1.machine");
    const ReferenceBlocks blocks = reference_blocks(reading.machine.caches);
    EXPECT_EQ(reference->l1d_block_kb, blocks.l1d_kb);
    EXPECT_EQ(reference->memory_block_kb, blocks.memory_kb);
    EXPECT_EQ(reference->version, vantrel_version);
    for (const ReferenceReads& reads : {reference->before, reference->after}) {
        EXPECT_GT(reads.l1d_mib_per_s, 0);
        EXPECT_GT(reads.memory_mib_per_s, 0);
    }

    const std::string reference_words_text = "vantrel-bandwidth --read-at " + std::to_string(blocks.l1d_kb) + ","
        + std::to_string(blocks.memory_kb) + " --rounds " + std::to_string(reference_rounds);
    const std::pair<std::vector<std::string>, std::string> nones[] = {
        {{"--vantrel-bandwidth", fixtures + "/failing-vantrel"},
         "before the run, " + reference_words_text + " failed with exit status 3"},
        {{"--vantrel-bandwidth", fixtures + "/silent-vantrel"},
         "before the run, " + reference_words_text + " gave no read rate of both blocks"},
        {{"--vantrel-bandwidth", dir.path + "/nowhere"}, ""},
    };
    for (const auto& [words, why] : nones) {
        ScratchDirectory scratch;
        std::vector<std::string> arguments = words;
        arguments.insert(arguments.end(), {"--runs", "1", scratch.path + "/box", "-i", "-g", "0", "-m", "1"});
        const ProgramRun without = run_recorder(arguments);
        SCOPED_TRACE(testing::PrintToString(words));
        ASSERT_EQ(without.exit_status, 0) << without.err;
        const MachineFacts machine = read_machine_file(read_file(scratch.path + "/box-1.machine")).machine;
        EXPECT_FALSE(machine.reference);
        if (why.empty()) {
            EXPECT_NE(machine.reference_none.find(dir.path + "/nowhere"), std::string::npos) << machine.reference_none;
        } else {
            EXPECT_EQ(machine.reference_none, why);
        }
    }
}

TEST(Record, TellsTheBuildOfAnyVantrelFromItsFile)
{
    if (through_script()) {
        GTEST_SKIP() << "a cross build's vantrel runs only through its script here";
    }
    // A vantrel elsewhere, as another build installs it: its own build
    // facts, read from its file, not this build's.
    ScratchDirectory dir;
    const std::string elsewhere = dir.path + "/other-vantrel";
    std::filesystem::copy_file(vantrel_path(), elsewhere);
    const ProgramRun run
        = run_recorder({"--runs", "1", "--vantrel", elsewhere, dir.path + "/box", "-e", "-g", "0", "-m", "1"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto lines = machine_lines(read_file(dir.path + "/box-1.machine"));
    EXPECT_EQ(value_of(lines, "compiler"), BUILD_COMPILER);
    EXPECT_NE(value_of(lines, "build flags").find("-ffp-contract=off"), std::string::npos);
    EXPECT_EQ(value_of(lines, "build facts"), "");
}

TEST(Record, MakesTheDirectoryOfName)
{
    ScratchDirectory dir;
    const ProgramRun run = run_recorder({"--runs", "1", dir.path + "/runs/today/box", "-e", "-g", "0", "-m", "1"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_names(dir.path + "/runs/today"), (std::vector<std::string>{"box-1.machine", "box-1.txt"}));
}

struct Refusal {
    std::vector<std::string> arguments; // DIR stands for the scratch directory
    RunSetup setup;
    int exit_status;
    std::string err; // DIR as above
};

std::vector<std::string> with_directory(std::vector<std::string> words, const std::string& dir)
{
    for (std::string& word : words) {
        word = std::regex_replace(word, std::regex("DIR"), dir);
    }
    return words;
}

TEST(Record, RefusesBeforeAnythingRuns)
{
    const std::string try_help = "Try 'vantrel-record --help' for more information.\n";
    const std::vector<Refusal> refusals = {
        {{"--runs", "0", "DIR/box", "-i"}, {}, 2, "vantrel-record: --runs takes 1 to 1000 runs, not 0\n" + try_help},
        {{"DIR/box", "-g", "1"},
         {},
         2,
         "vantrel-record: the options for vantrel run no benchmark: choose one or more of -i, -f, -e and -p, without "
         "-h\n"
             + try_help},
        // Values vantrel would read as 0, and a run that would time nothing.
        {{"DIR/box", "-i", "-m", "x"},
         {},
         2,
         "vantrel-record: vantrel would read \"-m x\" as -m 0: give -m a whole number\n" + try_help},
        {{"DIR/box", "-i", "-m", "0"},
         {},
         2,
         "vantrel-record: the options for vantrel time nothing (-m 0 leaves the sweeps without a block), and a run "
         "without a result line is never saved\n"
             + try_help},
        {{"--alternate", "DIR/box", "-i", "--versus", "-i", "-m", "x"},
         {},
         2,
         "vantrel-record: side b (after --versus): vantrel would read \"-m x\" as -m 0: give -m a whole number\n"
             + try_help},
        {{"--alternate", "--vantrel-b", "DIR/no-vantrel", "DIR/box", "-i"},
         {},
         127,
         "vantrel-record: cannot run DIR/no-vantrel: No such file or directory\n"},
        {{"DIR", "-i"},
         {},
         2,
         "vantrel-record: NAME DIR is a directory; give the saved runs a name in it, as in DIR/mybox\n" + try_help},
        {{"--vantrel", "DIR/no-vantrel", "DIR/box", "-i"},
         {},
         127,
         "vantrel-record: cannot run DIR/no-vantrel: No such file or directory\n"},
        {{"--vantrel", "no-vantrel", "DIR/box", "-i"},
         {},
         127,
         "vantrel-record: cannot run no-vantrel: not found on PATH\n"},
        {{"--cpu", "100000", "DIR/box", "-i"}, {}, 1, ""}, // its message names this machine's CPUs
        // A missing directory is made; a file in its place cannot be.
        {{"DIR/file/box", "-i"},
         {},
         1,
         "vantrel-record: cannot make the directory DIR/file for DIR/file/box: Not a directory\n"},
        {{"--every-cpu", "--cpu", "0", "DIR/box"},
         {},
         2,
         "vantrel-record: --every-cpu runs on each CPU in turn; it cannot be given with --cpu\n" + try_help},
    };
    for (const Refusal& refusal : refusals) {
        ScratchDirectory dir;
        std::ofstream(dir.path + "/file") << "a file, not a directory\n";
        const ProgramRun run = run_recorder(with_directory(refusal.arguments, dir.path), refusal.setup);
        SCOPED_TRACE(testing::PrintToString(refusal.arguments));
        EXPECT_EQ(run.exit_status, refusal.exit_status);
        EXPECT_EQ(run.out, "");
        if (refusal.err.empty()) {
            EXPECT_TRUE(run.err.starts_with("vantrel-record: there is no CPU 100000 on this machine (its CPUs: "))
                << run.err;
            EXPECT_TRUE(run.err.ends_with("); choose another with --cpu N\n")) << run.err;
        } else {
            EXPECT_EQ(without_disturbances(run.err), with_directory({refusal.err}, dir.path)[0]);
        }
        EXPECT_EQ(file_names(dir.path), std::vector<std::string>{"file"}); // nothing saved, nothing left over
    }
}

TEST(Record, RefusesACpuThisProcessMayNotUse)
{
    const CpuSet cpus = own_cpus();
    if (cpus.size() < 2) {
        GTEST_SKIP() << "needs two CPUs to keep one from the recorder";
    }
    ScratchDirectory dir;
    const std::uint32_t kept_from_it = *cpus.rbegin();
    RunSetup kept_from_one;
    kept_from_one.affinity = CpuSet{*cpus.begin()};
    const ProgramRun run
        = run_recorder({"--cpu", std::to_string(kept_from_it), dir.path + "/box", "-i"}, kept_from_one);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: CPU " + std::to_string(kept_from_it) + " is not among the CPUs this process may use ("
                  + std::to_string(*cpus.begin()) + "); choose another with --cpu N\n");
    EXPECT_TRUE(file_names(dir.path).empty());
}

// Each CPU in turn, pinned to it, under its own name, with the short plan
// when vantrel's options are left out; every name is checked before the
// first run.
TEST(Record, RunsOnEveryCpuItMayUseInTurn)
{
    const CpuSet mine = own_cpus();
    if (mine.size() < 2) {
        GTEST_SKIP() << "needs two CPUs to survey more than one";
    }
    const CpuSet cpus{*mine.begin(), *mine.rbegin()};
    ScratchDirectory dir;
    const std::string stand_in = fixtures + "/affinity-vantrel";
    // Three runs a CPU unless told otherwise: one run can dip for several
    // blocks on a healthy CPU.
    ProgramRun run = run_recorder({"--every-cpu", "--vantrel", stand_in, dir.path + "/three"}, {});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_names(dir.path).size(), 3 * 2 * mine.size());
    std::filesystem::remove_all(dir.path);
    std::filesystem::create_directory(dir.path);
    const std::vector<std::string> arguments = {"--every-cpu", "--runs", "1", "--vantrel", stand_in, dir.path + "/box"};
    RunSetup on_these;
    on_these.affinity = cpus;
    run = run_recorder(arguments, on_these);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> expected_files;
    for (const std::uint32_t cpu : cpus) {
        const std::string name = "box-cpu" + std::to_string(cpu) + "-1";
        expected_files.insert(expected_files.end(), {name + ".machine", name + ".txt"});
        const std::string output = read_file(dir.path + "/" + name + ".txt");
        EXPECT_TRUE(
            output.starts_with("Vantrel (DOS) v0.9 - a stand-in\nCpus_allowed_list:\t" + std::to_string(cpu) + "\n"))
            << output;
        const auto lines = machine_lines(read_file(dir.path + "/" + name + ".machine"));
        EXPECT_EQ(value_of(lines, "cpu"), std::to_string(cpu));
        EXPECT_EQ(value_of(lines, "command"), stand_in + " -i -g 8 -m 256");
    }
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(file_names(dir.path), expected_files);

    // The last CPU's saved run is refused before the first CPU runs again.
    const std::string first = dir.path + "/box-cpu" + std::to_string(*cpus.begin()) + "-1";
    std::filesystem::remove(first + ".txt");
    std::filesystem::remove(first + ".machine");
    run = run_recorder(arguments, on_these);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: " + dir.path + "/box-cpu" + std::to_string(*cpus.rbegin())
                  + "-1.txt exists; choose another NAME, or add --force to replace the saved runs\n");
    EXPECT_FALSE(std::filesystem::exists(first + ".txt"));
}

// One CPU of each socket, pinned to it, under the socket's name, with the
// options given: each run on a CPU of its socket, the one its machine file names.
TEST(Record, RunsOnOneCpuOfEachSocket)
{
    ScratchDirectory dir;
    const std::string stand_in = fixtures + "/affinity-vantrel";
    const Topology topology = read_topology(SystemRoots{});
    std::map<std::uint32_t, CpuSet> sockets;
    for (const CpuPlace& place : topology.cpus) {
        sockets[place.package].insert(place.cpu);
    }
    ASSERT_FALSE(sockets.empty());
    const ProgramRun run
        = run_recorder({"--every-socket", "--runs", "1", "--vantrel", stand_in, dir.path + "/box", "-i"}, {});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> expected_files;
    for (const auto& [socket, cpus] : sockets) {
        const std::string name = "box-socket" + std::to_string(socket) + "-1";
        expected_files.insert(expected_files.end(), {name + ".machine", name + ".txt"});
        const std::string cpu = value_of(machine_lines(read_file(dir.path + "/" + name + ".machine")), "cpu");
        EXPECT_TRUE(cpus.contains(static_cast<std::uint32_t>(std::stoul(cpu)))) << "socket " << socket << ": " << cpu;
        EXPECT_TRUE(read_file(dir.path + "/" + name + ".txt").find("Cpus_allowed_list:\t" + cpu + "\n")
                    != std::string::npos)
            << "pinned to the CPU its machine file names";
    }
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(file_names(dir.path), expected_files);
}

// Two sides in turn on one CPU, a b a b ..., each saved under its own name
// with its own command in its machine file: two option sets of one build,
// or two builds with the same options.
TEST(Record, AlternatesTwoSidesOnOneCpu)
{
    ScratchDirectory dir;
    const std::string logging = fixtures + "/logging-vantrel";
    const std::string other = dir.path + "/other-vantrel";
    std::filesystem::create_symlink(logging, other);
    const struct {
        std::vector<std::string> arguments;
        std::string name;
        std::vector<std::string> runs_logged; // in the order they ran
        std::string command_a, command_b;
    } cases[] = {
        {{"--alternate", "--runs", "2", "--vantrel", logging, dir.path + "/ab", "-i", "--versus", "-f"},
         "ab",
         {"logging-vantrel -i", "logging-vantrel -f", "logging-vantrel -i", "logging-vantrel -f"},
         logging + " -i",
         logging + " -f"},
        {{"--alternate", "--runs", "2", "--vantrel", logging, "--vantrel-b", other, dir.path + "/cd", "--", "-e"},
         "cd",
         {"logging-vantrel -e", "other-vantrel -e", "logging-vantrel -e", "other-vantrel -e"},
         logging + " -e",
         other + " -e"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        std::filesystem::remove(dir.path + "/runs.log");
        const ProgramRun run = run_recorder(one.arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        std::string logged;
        for (const std::string& line : one.runs_logged) {
            logged += line + "\n";
        }
        EXPECT_EQ(read_file(dir.path + "/runs.log"), logged);
        std::string report = "vantrel-report --repeats=2";
        std::string cpu;
        for (const char side : {'a', 'b'}) {
            for (const int number : {1, 2}) {
                const std::string saved = dir.path + "/" + one.name + "-" + side + "-" + std::to_string(number);
                report += " " + saved + ".txt";
                EXPECT_TRUE(read_file(saved + ".txt").starts_with("Vantrel (DOS) v1.21 - a stand-in\n")) << saved;
                const auto lines = machine_lines(read_file(saved + ".machine"));
                EXPECT_EQ(value_of(lines, "command"), side == 'a' ? one.command_a : one.command_b) << saved;
                cpu = cpu.empty() ? value_of(lines, "cpu") : cpu;
                EXPECT_EQ(value_of(lines, "cpu"), cpu) << "one CPU for both sides";
            }
        }
        EXPECT_TRUE(is_closing_line(without_disturbances(run.err), report)) << run.err;
    }
}

// Interrupted on its first CPU, a survey keeps what that CPU measured and
// says which runs and which CPUs it never reached.
TEST(Record, SaysWhichCpusAnInterruptedSurveyLeftOut)
{
    const CpuSet mine = own_cpus();
    // Up to three CPUs: the first of them is the one interrupted.
    CpuSet cpus{*mine.begin(), *mine.rbegin()};
    if (mine.size() >= 3) {
        cpus.insert(*std::next(mine.begin()));
    }
    const std::vector<std::uint32_t> rest(std::next(cpus.begin()), cpus.end());
    std::string not_surveyed;
    if (rest.size() == 1) {
        not_surveyed = "; cpu " + std::to_string(rest[0]) + " not surveyed";
    } else if (rest.size() == 2) {
        not_surveyed = "; cpus " + std::to_string(rest[0]) + (rest[1] == rest[0] + 1 ? "-" : ",")
            + std::to_string(rest[1]) + " not surveyed";
    }
    ScratchDirectory dir;
    RunSetup on_these;
    on_these.affinity = cpus;
    const ProgramRun run = run_recorder(
        {"--every-cpu", "--runs", "2", "--vantrel", fixtures + "/interrupting-vantrel", dir.path + "/box"}, on_these);
    EXPECT_EQ(run.signal, SIGTERM);
    const std::string kept = "box-cpu" + std::to_string(*cpus.begin()) + "-1";
    const std::string name = dir.path + "/" + kept;
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: stopped by SIGTERM; run 1 of 2 was interrupted: its one complete result line is kept in "
                  + name + ".txt, with " + name + ".machine; run 2 of 2 not started" + not_surveyed + "\n");
    EXPECT_EQ(file_names(dir.path), (std::vector<std::string>{kept + ".machine", kept + ".txt"}));
}

TEST(Record, SaysWhenNoVantrelCanBeFound)
{
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.path + "/bin");
    std::filesystem::create_directory(dir.path + "/empty");
    std::filesystem::copy_file(recorder_path(), dir.path + "/bin/vantrel-record");
    RunSetup empty_path;
    empty_path.environment = {{"PATH", dir.path + "/empty"}};
    const ProgramRun run
        = run_child(command_for(dir.path + "/bin/vantrel-record", {dir.path + "/box", "-i"}), empty_path);
    EXPECT_EQ(run.exit_status, 127);
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: cannot find vantrel: it is neither beside vantrel-record (in "
                  + real_path(dir.path + "/bin") + ") nor on PATH; name it with --vantrel PATH\n");
}

TEST(Record, PassesOnAFailingVantrelsMessageAndStatus)
{
    struct Failure {
        std::vector<std::string> arguments;
        int exit_status;
        std::string err_begins;
        std::string err_ends;
    };
    const Failure failures[] = {
        {{"--runs", "2", "--vantrel", fixtures + "/failing-vantrel", "DIR/box", "-i"},
         3,
         "vantrel: cannot go on\n",
         "vantrel-record: vantrel failed with exit status 3; run 1 of 2 not saved\n"},
        {{"--runs", "1", "--vantrel", fixtures + "/killed-vantrel", "DIR/box", "-i"},
         128 + SIGKILL,
         "vantrel-record: vantrel was killed by SIGKILL",
         "; run 1 of 1 not saved\n"},
        // Ended by a signal before its first result: nothing worth keeping.
        {{"--runs", "1", "--vantrel", fixtures + "/terminated-vantrel", "DIR/box", "-f"},
         128 + SIGTERM,
         "vantrel-record: vantrel was killed by SIGTERM (Terminated); run 1 of 1 not saved\n",
         ""},
        // A companion's failure is named by its program.
        {{"--runs", "2", "--vantrel-bandwidth", fixtures + "/failing-vantrel", "DIR/box", "--bandwidth"},
         3,
         "vantrel: cannot go on\n",
         "vantrel-record: vantrel-bandwidth failed with exit status 3; run 1 of 2 not saved\n"},
        // Ended well without a result line: nothing measured, nothing saved.
        {{"--runs", "2", "--vantrel", fixtures + "/silent-vantrel", "DIR/box", "-i"},
         1,
         "vantrel-record: vantrel ended well but wrote no result line; run 1 of 2 not saved\n",
         ""},
        {{"--runs", "1", "--vantrel-latency", fixtures + "/silent-vantrel", "DIR/box", "--latency"},
         1,
         "vantrel-record: vantrel-latency ended well but wrote no result line; run 1 of 1 not saved\n",
         ""},
        // The real vantrel refusing a working block larger than it allows.
        {{"--runs", "1", "DIR/box", "-i", "-m", "99999"},
         1,
         "vantrel: ",
         "\nvantrel-record: vantrel failed with exit status 1; run 1 of 1 not saved\n"},
    };
    for (const Failure& failure : failures) {
        ScratchDirectory dir;
        const ProgramRun run = run_recorder(with_directory(failure.arguments, dir.path));
        SCOPED_TRACE(testing::PrintToString(failure.arguments));
        EXPECT_EQ(run.exit_status, failure.exit_status);
        EXPECT_TRUE(run.err.starts_with(failure.err_begins)) << run.err;
        EXPECT_TRUE(run.err.ends_with(failure.err_ends)) << run.err;
        EXPECT_TRUE(file_names(dir.path).empty());
    }
}

TEST(Record, NeverReplacesASavedRunUnlessForced)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    ASSERT_EQ(run_recorder({"--runs", "1", name, "-e", "-g", "0", "-m", "1"}).exit_status, 0);
    std::ofstream(name + "-1.txt") << "kept\n";

    ProgramRun run = run_recorder({"--runs", "1", name, "-e", "-g", "0", "-m", "1"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: " + name
                  + "-1.txt exists; choose another NAME, or add --force to replace the saved runs\n");
    EXPECT_EQ(read_file(name + "-1.txt"), "kept\n");

    // A machine file alone counts too: it belongs to a run of that name.
    std::filesystem::rename(name + "-1.txt", name + "-9.txt");
    std::ofstream(name + "-2.machine") << "stale\n";
    run = run_recorder({"--runs", "2", name, "-e", "-g", "0", "-m", "1"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.err.starts_with("vantrel-record: " + name + "-1.machine exists")) << run.err;

    run = run_recorder({"--force", "--runs", "2", name, "-e", "-g", "0", "-m", "1"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(read_file(name + "-2.txt").starts_with("Vantrel (DOS) v"));
    EXPECT_TRUE(read_file(name + "-2.machine").starts_with("host: "));
}

// Starts vantrel-record as a user's shell would, with standard error into
// `err_path` and the signals that stop it at their defaults (a test run in
// the background may have them ignored), but `ignored` ignored.
// A vantrel-bandwidth that is not there: the runs of a test that watches
// the recorder's one child (vantrel) take no reference beside them.
const std::string no_reference = "/nonexistent/vantrel-bandwidth";

Child start_recorder_logged(const std::vector<std::string>& arguments, const std::string& err_path, int ignored = 0)
{
    RunSetup logged;
    logged.error = Sink::file;
    logged.error_path = err_path;
    if (ignored != 0) logged.ignored_signals = {ignored};
    return start_recorder(arguments, logged);
}

std::size_t result_line_count(const std::string& output)
{
    const std::regex result_line(" Mb/s\n");
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(output.begin(), output.end(), result_line), std::sregex_iterator()));
}

// Waits, for minutes if need be, until a child of `parent` (the vantrel it
// runs) has used `cpu_seconds`; false if none ever does.
bool wait_for_child_cpu_seconds(pid_t parent, double cpu_seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const pid_t child : children_of(parent)) {
            if (cpu_seconds_of(child) >= cpu_seconds) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Record, KeepsWhatAnInterruptedRunMeasured)
{
    // Written into a file, vantrel's output stays in its buffer until it
    // ends, so the run's progress is read from the CPU time it has used: a
    // run of -g 1 on the same CPU tells what the whole run of -g 4 will
    // take, and a quarter of that is well past its first timed run (one of
    // 22) and far from its end, however loaded the machine.
    RunSetup pinned;
    pinned.affinity = CpuSet{last_usable_cpu()};
    const ProgramRun quarter_run = run_child(vantrel_command({"-i", "-m", "1", "-g", "1"}), pinned);
    ASSERT_EQ(quarter_run.exit_status, 0);
    const double quarter_run_cpu_seconds = quarter_run.cpu_seconds;

    struct Interruption {
        int signal;
        std::uint32_t runs;
        std::string signal_name;
        std::string not_started;
    };
    const Interruption interruptions[] = {
        {SIGTERM, 3, "SIGTERM", "; runs 2 to 3 of 3 not started"},
        {SIGHUP, 1, "SIGHUP", ""},
    };
    for (const Interruption& interruption : interruptions) {
        SCOPED_TRACE(interruption.signal_name);
        ScratchDirectory dir;
        ScratchDirectory logs;
        const std::string name = dir.path + "/box";
        Child recorder = start_recorder_logged({"--vantrel-bandwidth", no_reference, "--runs",
                                                std::to_string(interruption.runs), name, "-i", "-m", "1", "-g", "4"},
                                               logs.path + "/err");
        ASSERT_GT(recorder.pid, 0);
        const bool measuring = wait_for_child_cpu_seconds(recorder.pid, quarter_run_cpu_seconds);
        kill(recorder.pid, measuring ? interruption.signal : SIGKILL);
        EXPECT_EQ(finish_child(recorder).signal, interruption.signal);
        ASSERT_TRUE(measuring) << read_file(logs.path + "/err");

        ASSERT_EQ(file_names(dir.path), (std::vector<std::string>{"box-1.machine", "box-1.txt"}))
            << read_file(logs.path + "/err");
        const std::string saved = read_file(name + "-1.txt");
        const std::size_t results = result_line_count(saved);
        EXPECT_TRUE(saved.starts_with("Vantrel (DOS) v")) << saved;
        // vantrel's last words: the label of the timed run it was stopped in,
        // unless the signal came between two timed runs.
        EXPECT_TRUE(std::regex_search(saved, std::regex(" Mb/s\n(INTEGER \\| (WRITING|READING) +[0-9]+ Kb block: )?$")))
            << saved;
        const std::string lines_kept = results == 1 ? "its one complete result line is"
                                                    : "its " + std::to_string(results) + " complete result lines are";
        EXPECT_EQ(without_disturbances(read_file(logs.path + "/err")),
                  "vantrel-record: stopped by " + interruption.signal_name + "; run 1 of "
                      + std::to_string(interruption.runs) + " was interrupted: " + lines_kept + " kept in " + name
                      + "-1.txt, with " + name + "-1.machine" + interruption.not_started + "\n");
        const auto machine = machine_lines(read_file(name + "-1.machine"));
        EXPECT_TRUE(value_of(machine, "command").ends_with(" -i -m 1 -g 4"));

        // The report takes it as vantrel's own interrupted output.
        const ProgramRun reported = run_child(report_command({name + "-1.txt"}));
        EXPECT_EQ(reported.exit_status, 0) << reported.err;
        EXPECT_TRUE(
            reported.err.starts_with("vantrel-report: " + name + "-1.txt: vantrel was interrupted during FIXsweep "))
            << reported.err;
        const std::string lines_used = results == 1 ? "the one complete result line is used\n"
                                                    : std::to_string(results) + " complete result lines are used\n";
        EXPECT_TRUE(reported.err.ends_with(lines_used)) << reported.err;
    }
}

// A companion's interrupted run is kept as vantrel's is, by its own
// complete result lines.
TEST(Record, KeepsWhatAnInterruptedCompanionMeasured)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/chase";
    const ProgramRun run
        = run_recorder({"--vantrel-latency", fixtures + "/interrupting-latency", "--runs", "2", name, "--latency"});
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_EQ(file_names(dir.path), (std::vector<std::string>{"chase-1.machine", "chase-1.txt"}));
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: stopped by SIGTERM; run 1 of 2 was interrupted: its 2 "
              "complete result lines are kept in "
                  + name + "-1.txt, with " + name + "-1.machine; run 2 of 2 not started\n");
}

TEST(Record, KeepsTheRunOfAVantrelEndedByASignalOfItsOwn)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    const std::string stand_in = fixtures + "/terminated-vantrel";
    const ProgramRun run = run_recorder({"--runs", "2", "--vantrel", stand_in, name, "-i"});
    EXPECT_EQ(run.exit_status, 128 + SIGTERM);
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: vantrel was killed by SIGTERM (Terminated); run 1 of 2 was interrupted: its one "
              "complete result line is kept in "
                  + name + "-1.txt, with " + name + "-1.machine; run 2 of 2 not started\n");
    EXPECT_EQ(file_names(dir.path), (std::vector<std::string>{"box-1.machine", "box-1.txt"}));
    EXPECT_EQ(read_file(name + "-1.txt"), run_child({stand_in, "-i"}).out);
}

// Stopped while the reference before a run is taken: the signal reaches
// vantrel-bandwidth, the run is never started and nothing is saved.
TEST(Record, StopsAtOnceWhenInterruptedDuringAReference)
{
    ScratchDirectory dir;
    ScratchDirectory logs;
    // The reference waits for a gate that never opens; the run would log itself.
    Child recorder = start_recorder_logged({"--vantrel-bandwidth", fixtures + "/gated-vantrel", "--vantrel",
                                            fixtures + "/logging-vantrel", "--runs", "2", dir.path + "/box", "-i"},
                                           logs.path + "/err");
    ASSERT_GT(recorder.pid, 0);
    while (children_of(recorder.pid).empty() && std::chrono::steady_clock::now() < recorder.deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(children_of(recorder.pid).size(), 1U);
    kill(recorder.pid, SIGINT);
    EXPECT_EQ(finish_child(recorder).signal, SIGINT);
    EXPECT_EQ(without_disturbances(read_file(logs.path + "/err")),
              "vantrel-record: stopped by SIGINT; run 1 of 2 not saved\n");
    EXPECT_TRUE(file_names(dir.path).empty()) << "no run started, none saved, no runs.log";
}

TEST(Record, RemovesAnInterruptedRunThatMeasuredNothing)
{
    ScratchDirectory dir;
    ScratchDirectory logs;
    // A first timed run that lasts minutes on any machine.
    Child recorder = start_recorder_logged(
        {"--vantrel-bandwidth", no_reference, "--runs", "1", dir.path + "/long", "-i", "-m", "1", "-g", "4095"},
        logs.path + "/err");
    ASSERT_GT(recorder.pid, 0);
    // The run is under way once the recorder has started its vantrel: its
    // output file exists then, under its temporary name, and the signal is
    // the recorder's to pass on. (The file alone is no sign: the recorder
    // tries its first one before it watches for signals.)
    while (children_of(recorder.pid).empty() && std::chrono::steady_clock::now() < recorder.deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(children_of(recorder.pid).size(), 1U);
    ASSERT_EQ(file_names(dir.path).size(), 1U);
    EXPECT_TRUE(file_names(dir.path)[0].ends_with(".partial"));
    kill(recorder.pid, SIGINT);
    EXPECT_EQ(finish_child(recorder).signal, SIGINT);
    EXPECT_EQ(without_disturbances(read_file(logs.path + "/err")),
              "vantrel-record: stopped by SIGINT; run 1 of 1 not saved\n");
    EXPECT_TRUE(file_names(dir.path).empty());
}

TEST(Record, LeavesASignalIgnoredWhenItStartsIgnored)
{
    ScratchDirectory dir;
    ScratchDirectory logs;
    // The stand-in sends its parent a hang-up, as if under nohup.
    Child recorder
        = start_recorder_logged({"--runs", "1", "--vantrel", fixtures + "/hangup-vantrel", dir.path + "/box", "-i"},
                                logs.path + "/err", SIGHUP);
    ASSERT_GT(recorder.pid, 0);
    const ProgramRun run = finish_child(recorder);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(without_closing_line(without_disturbances(read_file(logs.path + "/err"))), "");
    EXPECT_EQ(file_names(dir.path), (std::vector<std::string>{"box-1.machine", "box-1.txt"}));
}

TEST(Record, HelpAndVersion)
{
    ProgramRun run = run_recorder({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, record_usage);
    EXPECT_EQ(without_disturbances(run.err), "");
    run = run_recorder({"--version"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, std::string("vantrel-record ") + vantrel_version + "\n");
}

} // namespace
