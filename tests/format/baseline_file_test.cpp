// The baseline file: written and read back exactly, its refusals by line;
// the fleet rule's thresholds, hardware kinds, entry names and the choice of an entry.
#include <gtest/gtest.h>

#include "format/baseline_file.h"

namespace {

// The reference machine of these tests. Several expectations are worked out from its numbers:
// 257000 Mb gives the "251g" of its entry name and the 2 % memory limits, and 128 CPUs the
// "128cpus". The caches carry no sharing counts, because hardware_of is expected to leave them
// out.
Hardware xeon()
{
    return {"Intel(R) Xeon(R) Gold 6338 CPU @ 2.00GHz",
            {{1, CacheType::data, 48, std::nullopt},
             {2, CacheType::unified, 1280, std::nullopt},
             {3, CacheType::unified, 49152, std::nullopt}},
            128,
            257000};
}

// Its CPU count and memory are unknown, so the file, the matching and the entry names are also
// tried with facts missing.
Hardware epyc()
{
    return {"AMD EPYC 7763 64-Core Processor",
            {{1, CacheType::data, 32, std::nullopt},
             {2, CacheType::unified, 512, std::nullopt},
             {3, CacheType::unified, 32768, std::nullopt}},
            std::nullopt,
            std::nullopt};
}

// The order of the entries counts: the tests of the choice expect the xeon at index 0 and epyc-1
// at index 1, and the messages list the names in this order.
Baseline two_kinds()
{
    Baseline baseline;
    baseline.tolerance_percent = 7.5;
    BaselineEntry first{"xeon", xeon(), {}};
    for (const CheckFigure figure : check_figures) {
        // Numbers with no short decimal form, to show they read back exactly.
        const double median = 100.0 / 3 + static_cast<double>(figure) * 17.1;
        // The threshold has to lie on the slow side of the median, above it for a latency and
        // below it for a bandwidth, or the reader would refuse the file this baseline is written
        // to.
        const bool higher = figure_facts(figure).higher_is_slower;
        first.figures[figure] = {median, higher ? median * 1.1 : median * 0.9, 12};
    }
    BaselineEntry second{"epyc-1", epyc(), {}};
    // The least a bandwidth's threshold may be, and a latency's nearest its median.
    second.figures[CheckFigure::memory_read] = {1e-7, 5e-324, 1};
    // The threshold is the next double above 92.25, about 1.4e-14 away. Written with too few
    // digits it would round to the median, and a latency's threshold equal to its median is
    // refused.
    second.figures[CheckFigure::memory_latency] = {92.25, 92.250000000000014, 3};
    baseline.entries = {first, second};
    return baseline;
}

const char* const header = "vantrel baseline 2\n";

TEST(BaselineFile, ReadsBackEverythingItWrote)
{
    const Baseline baseline = two_kinds();
    const std::string text = baseline_file_text(baseline);
    const Result<Baseline> read = read_baseline_file(text);
    ASSERT_TRUE(read.value) << read.failure.message;
    EXPECT_EQ(*read.value, baseline);
    // The text must be stable too: writing what was read may not reorder entries or figures or
    // print a number in another form.
    EXPECT_EQ(baseline_file_text(*read.value), text);
}

TEST(BaselineFile, WritesOneReadableLinePerFact)
{
    // The tolerance is left alone, so the expected text also fixes its default of 20 %.
    Baseline baseline;
    // The caches are given sharing counts, 1 and 4, which have no place in the expected text: the
    // file keeps a cache's level, type and size only.
    BaselineEntry entry{
        "small", {"Cortex-A72", {{1, CacheType::data, 32, 1}, {2, CacheType::unified, 1024, 4}}, 4, 3800}, {}};
    // Three hosts and one, for the plural and the singular at the end of a figure's line.
    entry.figures[CheckFigure::memory_read] = {10.5, 8.25, 3};
    entry.figures[CheckFigure::memory_latency] = {120, 140.5, 1};
    baseline.entries = {entry};
    EXPECT_EQ(baseline_file_text(baseline),
              "vantrel baseline 2\n"
              "tolerance: 20 %\n"
              "\n"
              "entry: small\n"
              "cpu model: Cortex-A72\n"
              "l1d cache: 32 Kb\n"
              "l2 cache: 1024 Kb\n"
              "cpus: 4\n"
              "memory: 3800 Mb\n"
              "memory read: 10.5 GB/s, threshold 8.25 GB/s, 3 hosts\n"
              "memory latency: 120 ns, threshold 140.5 ns, 1 host\n");
}

TEST(BaselineFile, SkipsCommentsBlankLinesAndCarriageReturns)
{
    // A file made on Windows: each line ends in a carriage return that must not become part of a
    // value, or the model would read "M\r". A line of spaces counts as blank. The file also leaves
    // out the tolerance, caches, CPUs and memory, none of which is required.
    const Result<Baseline> read = read_baseline_file("vantrel baseline 2\r\n# made on Monday\r\n\r\nentry: a\r\n"
                                                     "cpu model: M\r\n   \r\nl3 read: 50 GB/s, threshold 40 GB/s, "
                                                     "2 hosts\r\n");
    ASSERT_TRUE(read.value) << read.failure.message;
    ASSERT_EQ(read.value->entries.size(), 1U);
    EXPECT_EQ(read.value->entries[0].hardware.cpu_model, "M");
    EXPECT_EQ(read.value->entries[0].figures.at(CheckFigure::l3_read), (FigureBaseline{50, 40, 2}));
}

// A baseline decides whether a node is drained: every fault refuses the
// file, naming the line.
TEST(BaselineFile, RefusesWhatItCannotRead)
{
    const std::string entry = "entry: a\ncpu model: M\n";
    // Each text is paired with the part of the message that tells its fault. A missing cpu model
    // carries no line number, since it is an absence and not a bad line. A tolerance of 100 %
    // would put a bandwidth's threshold at 0. In the last case the escape byte comes out as "?",
    // so that a file cannot send control sequences to the terminal through the message.
    const std::pair<std::string, std::string> cases[] = {
        {"", "an empty file, not a baseline"},
        {"vantrel machine\n", "line 1: not a baseline file"},
        {"vantrel baseline 1\n", "line 1: \"vantrel baseline 1\" is a version this vantrel does not read"},
        {std::string(header) + "cpu model: M\n", "line 2: \"cpu model\" before the first entry"},
        {std::string(header) + entry + "colour: blue\n", "line 4: unknown key \"colour\""},
        {std::string(header) + entry + "no colon here\n", "line 4: not a \"key: value\" line"},
        {std::string(header) + entry + "entry: a\ncpu model: M\n", "line 4: a second entry \"a\""},
        {std::string(header) + "entry: \n", "line 2: an entry without a name"},
        {std::string(header) + "entry: a\n", "entry \"a\" has no cpu model"},
        {std::string(header) + "tolerance: 100 %\n", "line 2: cannot read the value of \"tolerance\""},
        {std::string(header) + entry + "cpus: 0\n", "line 4: cannot read the value of \"cpus\""},
        {std::string(header) + entry + "memory: 12 Gb\n", "line 4: cannot read the value of \"memory\""},
        {std::string(header) + entry + "l2 cache: big\n", "line 4: cannot read the value of \"l2 cache\""},
        // A bandwidth's threshold above its median or at 0, a latency's
        // below its median or at it: none of them could find a node slow.
        {std::string(header) + entry + "memory read: 10 GB/s, threshold 11 GB/s, 2 hosts\n",
         "line 4: cannot read the value of \"memory read\""},
        {std::string(header) + entry + "all-core memory write: 150 GB/s, threshold 0 GB/s, 9 hosts\n",
         "line 4: cannot read the value of \"all-core memory write\""},
        {std::string(header) + entry + "memory latency: 90 ns, threshold 80 ns, 2 hosts\n",
         "line 4: cannot read the value of \"memory latency\""},
        {std::string(header) + entry + "memory latency: 90 ns, threshold 90 ns, 2 hosts\n",
         "line 4: cannot read the value of \"memory latency\""},
        {std::string(header) + entry + "memory read: 10 ns, threshold 9 ns, 2 hosts\n",
         "line 4: cannot read the value of \"memory read\""},
        {std::string(header) + entry + "memory read: 10 GB/s, threshold 9 GB/s, 0 hosts\n",
         "line 4: cannot read the value of \"memory read\""},
        {std::string(header) + entry + "memory read: inf GB/s, threshold 9 GB/s, 2 hosts\n",
         "line 4: cannot read the value of \"memory read\""},
        {std::string(header) + entry + "memory read: 10 GB/s, threshold 9 GB/s, 2 hosts\n"
             + "memory read: 10 GB/s, threshold 9 GB/s, 2 hosts\n",
         "line 5: a second \"memory read\" in entry \"a\""},
        {std::string(header) + entry + "colour\x1b[31m: x\n", "unknown key \"colour?[31m\""},
    };
    for (const auto& [text, message] : cases) {
        const Result<Baseline> read = read_baseline_file(text);
        EXPECT_FALSE(read.value) << text;
        // Searched for rather than compared, so a case may leave out the words around the part it
        // is about.
        EXPECT_NE(read.failure.message.find(message), std::string::npos) << text << "\ngave: " << read.failure.message;
        EXPECT_EQ(read.failure.exit_status, 2) << text;
    }
}

// One use of the fleet rule: a value per host, the figure that decides which side is slow, and the
// median, threshold and host count expected. An expected threshold of 0 or less means that the
// rule gives a bandwidth none.
struct RuleCase {
    std::vector<double> values;
    CheckFigure figure;
    double tolerance_percent;
    FigureBaseline expected;
};

TEST(BaselineFile, ThresholdsFollowTheFleetRule)
{
    // The margin is the larger of 3 × 1.4826 × MAD and the tolerance's share of the median; it is
    // taken from a bandwidth's median and added to a latency's. The MAD is the median distance of
    // the values from their median. For {1, 100, 200} the distances are 99, 0 and 100, so the MAD
    // is 99, the margin 440.3 and the bandwidth's threshold -340.3. The values are not in order,
    // so the rule has to sort them itself.
    const RuleCase cases[] = {
        // Median 100, deviations {0, 1, 1, 2, 30}: MAD 1; 3 × 1.4826 is
        // under the 10 % tolerance, which sets the margin.
        {{100, 99, 101, 102, 70}, CheckFigure::memory_read, 10, {100, 90, 5}},
        // Deviations {0, 10, 10, 20, 20}: MAD 10, margin 44.478 beats 10 %.
        {{100, 90, 110, 80, 120}, CheckFigure::memory_read, 10, {100, 100 - 44.478, 5}},
        // A latency is slow above its median.
        {{100, 90, 110, 80, 120}, CheckFigure::memory_latency, 10, {100, 100 + 44.478, 5}},
        // An even count: the mean of the middle two, for the median and the MAD.
        {{10, 12}, CheckFigure::l1d_read, 5, {11, 11 - 3 * 1.4826 * 1, 2}},
        // One host: no spread, so the tolerance alone.
        {{80}, CheckFigure::memory_latency, 25, {80, 100, 1}},
        // A spread of more than a fifth of the median (MAD 99 here): the
        // margin reaches past the median, and a bandwidth has no threshold.
        {{1, 100, 200}, CheckFigure::all_core_memory_write, 10, {100, 100 - 3 * 1.4826 * 99, 3}},
        {{1, 100, 200}, CheckFigure::memory_latency, 10, {100, 100 + 3 * 1.4826 * 99, 3}},
    };
    for (const RuleCase& c : cases) {
        const std::optional<FigureBaseline> baseline = figure_baseline(c.values, c.figure, c.tolerance_percent);
        // A negative threshold still comes back as a baseline; whether it can be used is for
        // has_threshold to say, which is checked below.
        ASSERT_TRUE(baseline);
        EXPECT_DOUBLE_EQ(baseline->median, c.expected.median);
        EXPECT_NEAR(baseline->threshold, c.expected.threshold, 1e-3) << c.values.size();
        EXPECT_EQ(baseline->hosts, c.expected.hosts);
        // A latency's threshold always lies above its median; a bandwidth's
        // is one only above 0.
        EXPECT_EQ(has_threshold(c.figure, *baseline), c.expected.threshold > 0) << c.values.size();
    }
    // No values give no baseline at all, rather than a median of nothing.
    EXPECT_FALSE(figure_baseline({}, CheckFigure::l2_read, 10));
}

TEST(BaselineFile, TellsKindsOfHardwareApart)
{
    // Gives a fresh xeon with one thing changed, so that each case differs from the reference in
    // that alone.
    const auto changed = [](auto change) {
        Hardware hardware = xeon();
        change(hardware);
        return hardware;
    };
    // The model, the data and unified caches' sizes, the CPU count and the memory tell kinds
    // apart; sharing counts and instruction caches do not. A CPU count or memory that one side
    // does not know is no difference. Memory may differ by 2 %, the limit included: 257000 -
    // 251860 is 5140, exactly 2 % of 257000, while 251600 is 5400 less, or 2.1 %.
    const std::tuple<const char*, Hardware, bool> cases[] = {
        {"itself", xeon(), true},
        {"another model", changed([](Hardware& h) { h.cpu_model = "Intel(R) Xeon(R) Gold 6342"; }), false},
        {"another l2", changed([](Hardware& h) { h.caches[1].size_kb = 2048; }), false},
        {"no l3", changed([](Hardware& h) { h.caches.pop_back(); }), false},
        {"caches shared otherwise", changed([](Hardware& h) { h.caches[2].shared_by_cpus = 64; }), true},
        {"an instruction cache too", changed([](Hardware& h) {
             h.caches.push_back({1, CacheType::instruction, 32, std::nullopt});
         }),
         true},
        {"fewer cpus", changed([](Hardware& h) { h.cpus = 64; }), false},
        {"cpus not known", changed([](Hardware& h) { h.cpus.reset(); }), true},
        {"memory 2 % less", changed([](Hardware& h) { h.memory_mb = 251860; }), true},
        {"memory 2.1 % less", changed([](Hardware& h) { h.memory_mb = 251600; }), false},
        {"memory not known", changed([](Hardware& h) { h.memory_mb.reset(); }), true},
    };
    for (const auto& [what, hardware, same] : cases) {
        EXPECT_EQ(same_hardware(xeon(), hardware), same) << what;
        // The answer may not depend on which side comes first. For the memory this means measuring
        // the difference against the larger size: 5140 is 2 % of 257000 but 2.04 % of 251860,
        // which would refuse the pair in one direction.
        EXPECT_EQ(same_hardware(hardware, xeon()), same) << what;
    }
    // Without a model there is nothing to know the hardware by, so it does not match even itself.
    // Code that looks for equal hardware cannot count on finding the same object again.
    const Hardware no_model = changed([](Hardware& h) { h.cpu_model.clear(); });
    EXPECT_FALSE(same_hardware(no_model, no_model));
}

TEST(BaselineFile, TakesTheHardwareFromTheMachineFile)
{
    MachineFacts machine;
    machine.host = "node17";
    machine.cpu_model = xeon().cpu_model;
    // Out of order, with an instruction cache and sharing counts. To equal xeon(), the result must
    // be ordered by level, without the instruction cache and with the counts cleared.
    machine.caches = {{2, CacheType::unified, 1280, 2},
                      {1, CacheType::instruction, 32, 2},
                      {1, CacheType::data, 48, 2},
                      {3, CacheType::unified, 49152, 128}};
    machine.memory_mb = 257000;
    // The CPU count is handed over separately, and the host's name has no part in the hardware.
    EXPECT_EQ(hardware_of(machine, 128), xeon());
}

TEST(BaselineFile, NamesEntriesForTyping)
{
    // Letters become small, "(R)" disappears, and whatever else is not a letter or digit becomes a
    // single dash, so " @ 2.00GHz" ends as "-2-00ghz". Known CPUs and memory follow, the memory in
    // units of 1024 Mb, rounded: 257000 / 1024 is 250.98, hence 251g. A name already taken gets
    // -2, then -3. A model that leaves no characters is called "hardware".
    const std::tuple<Hardware, std::vector<std::string>, std::string> cases[] = {
        {xeon(), {}, "intel-xeon-gold-6338-cpu-2-00ghz-128cpus-251g"},
        {xeon(), {"intel-xeon-gold-6338-cpu-2-00ghz-128cpus-251g"}, "intel-xeon-gold-6338-cpu-2-00ghz-128cpus-251g-2"},
        {xeon(),
         {"intel-xeon-gold-6338-cpu-2-00ghz-128cpus-251g", "intel-xeon-gold-6338-cpu-2-00ghz-128cpus-251g-2"},
         "intel-xeon-gold-6338-cpu-2-00ghz-128cpus-251g-3"},
        {epyc(), {}, "amd-epyc-7763-64-core-processor"},
        {{"(TM) !!", {}, 2, std::nullopt}, {}, "hardware-2cpus"},
    };
    for (const auto& [hardware, taken, name] : cases) {
        EXPECT_EQ(baseline_entry_name(hardware, taken), name);
    }
}

TEST(BaselineFile, ChoosesTheEntryByHardwareOrByName)
{
    const Baseline baseline = two_kinds();
    Hardware node = xeon();
    node.memory_mb = 256100; // a little less than the survey's
    // The value is an optional compared with an index; an empty one is simply unequal, so a
    // refused choice fails the test without being dereferenced.
    EXPECT_EQ(choose_baseline_entry(baseline, node, std::nullopt).value, 0U);
    // A name given outright wins over the hardware: this node is a xeon, yet the epyc's entry is
    // taken.
    EXPECT_EQ(choose_baseline_entry(baseline, node, "epyc-1").value, 1U);

    // A name that is not there is an error and does not fall back on the hardware, although the
    // xeon entry would fit this node.
    const Result<std::size_t> unknown = choose_baseline_entry(baseline, node, "epyc-2");
    EXPECT_FALSE(unknown.value);
    EXPECT_EQ(unknown.failure.message, "the baseline has no entry \"epyc-2\" (it has xeon, epyc-1)");
    EXPECT_EQ(unknown.failure.exit_status, 2);

    // Now neither entry fits, the xeon's because of its 128 CPUs and the epyc's because of its
    // model. The message spells out the facts compared, with the memory set further up.
    node.cpus = 96;
    const Result<std::size_t> none = choose_baseline_entry(baseline, node, std::nullopt);
    EXPECT_FALSE(none.value);
    EXPECT_EQ(none.failure.message,
              "no entry of the baseline is this machine's hardware (Intel(R) Xeon(R) Gold 6338 CPU @ 2.00GHz, l1d "
              "48 Kb, l2 1280 Kb, l3 49152 Kb, 96 cpus, 256100 Mb); it has xeon, epyc-1");
    EXPECT_EQ(none.failure.exit_status, 2);

    // Two entries for the same hardware may hold different thresholds, so the choice is refused
    // instead of falling on the first. The copy is renamed to let the message tell the two apart.
    Baseline twice = baseline;
    twice.entries.push_back(baseline.entries[0]);
    twice.entries.back().name = "xeon-again";
    const Result<std::size_t> both = choose_baseline_entry(twice, xeon(), std::nullopt);
    EXPECT_FALSE(both.value);
    EXPECT_EQ(both.failure.message,
              "several entries of the baseline are this machine's hardware (xeon, xeon-again); "
              "name one");

    // An empty baseline gets a message of its own, since there are no names to list.
    const Result<std::size_t> empty = choose_baseline_entry(Baseline{}, xeon(), std::nullopt);
    EXPECT_EQ(empty.failure.message, "the baseline has no entries");
}

} // namespace

namespace {

// A run with one bandwidth and one latency, so that the rule is tried in both directions; the
// bandwidth in GB/s comes before the latency in ns.
FigureSample sample(const std::string& host, const Hardware& hardware, double memory_read, double latency)
{
    return {host, hardware, {{CheckFigure::memory_read, memory_read}, {CheckFigure::memory_latency, latency}}};
}

TEST(FiguresFile, ReadsBackWhatItWrote)
{
    // 10.0 / 3 has no short decimal form, so it comes back equal only if enough digits are
    // written.
    FigureSample measured = sample("node17", xeon(), 10.0 / 3, 92.125);
    measured.figures[CheckFigure::all_core_memory_write] = 123.456;
    const std::string text = figures_file_text(measured);
    // The inner find gives the end of the first line and the outer one the end of the second, so
    // the text compared is the first two lines with their line ends.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1), "vantrel check figures 2\nhost: node17\n");
    const Result<FigureSample> read = read_figures_file(text);
    ASSERT_TRUE(read.value) << read.failure.message;
    EXPECT_EQ(*read.value, measured);
}

TEST(FiguresFile, RefusesWhatItCannotRead)
{
    const std::string head = "vantrel check figures 2\ncpu model: M\n";
    // A figure here is a bare value with its unit. It must be above 0, in the figure's own unit
    // and given once; thresholds belong to the baseline, so that key is unknown.
    const std::pair<std::string, std::string> cases[] = {
        {"vantrel baseline 2\n", "line 1: not a figures file"},
        {"vantrel check figures 9\n", "line 1: \"vantrel check figures 9\" is a version"},
        {"vantrel check figures 2\nhost: n\n", "the figures file has no cpu model"},
        {head + "memory read: 0 GB/s\n", "line 3: cannot read the value of \"memory read\""},
        {head + "memory read: 10 ns\n", "line 3: cannot read the value of \"memory read\""},
        {head + "memory read: 10 GB/s\nmemory read: 11 GB/s\n", "line 4: a second \"memory read\""},
        {head + "threshold: 3\n", "line 3: unknown key \"threshold\""},
    };
    for (const auto& [text, message] : cases) {
        const Result<FigureSample> read = read_figures_file(text);
        EXPECT_FALSE(read.value) << text;
        EXPECT_NE(read.failure.message.find(message), std::string::npos) << text << "\ngave: " << read.failure.message;
    }
}

TEST(FiguresFile, ABaselineHasOneEntryPerKindOfHardware)
{
    Hardware smaller_xeon = xeon();
    smaller_xeon.memory_mb = 255000; // the same kind: within 2 %
    // The two kinds are mixed, x1 and x3 ran twice, and x4 brings a figure the others lack, so
    // that grouping by hardware, by host and by figure all show in the result.
    const std::vector<FigureSample> samples = {
        sample("x1", xeon(), 10, 90),
        sample("e1", epyc(), 20, 100),
        sample("x2", smaller_xeon, 12, 80),
        sample("x1", xeon(), 11, 94),
        sample("x3", xeon(), 4, 85),
        sample("x3", xeon(), 6, 85),
        {"x4", xeon(), {{CheckFigure::l1d_read, 300}}},
    };
    const SurveyBaseline survey = baseline_of_samples(samples, 10);
    // Every threshold here stays above 0; the lowest bandwidth's is the xeons' memory read at 10.5
    // - 6.67, about 3.83.
    EXPECT_TRUE(survey.left_out.empty());
    const Baseline& baseline = survey.baseline;
    ASSERT_EQ(baseline.entries.size(), 2U);
    const BaselineEntry& xeons = baseline.entries[0];
    EXPECT_EQ(xeons.name, "intel-xeon-gold-6338-cpu-2-00ghz-128cpus-251g");
    EXPECT_EQ(xeons.hardware.memory_mb, 257000U); // the median of five
    // Hosts x1 (10.5, the median of its two runs), x2 (12) and x3 (5):
    // median 10.5, deviations {0, 1.5, 5.5}, MAD 1.5, margin 6.6717.
    EXPECT_EQ(xeons.figures.at(CheckFigure::memory_read).hosts, 3U);
    // This tells hosts from runs: the five runs taken singly (4, 6, 10, 11, 12) would have a
    // median of 10.
    EXPECT_DOUBLE_EQ(xeons.figures.at(CheckFigure::memory_read).median, 10.5);
    EXPECT_NEAR(xeons.figures.at(CheckFigure::memory_read).threshold, 10.5 - 3 * 1.4826 * 1.5, 1e-9);
    // x1 gives 92, the median of 90 and 94, x2 gives 80 and x3 gives 85; the middle one is 85.
    EXPECT_DOUBLE_EQ(xeons.figures.at(CheckFigure::memory_latency).median, 85);
    // Only x4 measured this figure, so it counts one host, and with no spread the threshold is the
    // 10 % tolerance below 300.
    EXPECT_EQ(xeons.figures.at(CheckFigure::l1d_read), (FigureBaseline{300, 270, 1}));
    EXPECT_EQ(baseline.entries[1].name, "amd-epyc-7763-64-core-processor");
    EXPECT_EQ(baseline.entries[1].figures.at(CheckFigure::memory_read), (FigureBaseline{20, 18, 1}));

    // The runs of one host stand in for hosts, each its own.
    const Baseline one_host
        = baseline_of_samples({sample("n", epyc(), 18, 90), sample("n", epyc(), 20, 90), sample("n", epyc(), 22, 90)},
                              5)
              .baseline;
    ASSERT_EQ(one_host.entries.size(), 1U);
    // Merged into one value, as the two runs of x1 are above, these would count one host and show
    // no spread. Since no other host is there, each run counts.
    EXPECT_EQ(one_host.entries[0].figures.at(CheckFigure::memory_read).hosts, 3U);
    EXPECT_DOUBLE_EQ(one_host.entries[0].figures.at(CheckFigure::memory_read).median, 20);
    // Written out, the baseline reads back as made.
    EXPECT_EQ(read_baseline_file(baseline_file_text(baseline)).value, baseline);
}

TEST(FiguresFile, ABandwidthWithoutAThresholdIsLeftOutAndNamed)
{
    // A survey as noisy as a shared machine's: the memory read spreads
    // from 4 to 20 GB/s about its median of 10 (MAD 6), the latency too.
    const SurveyBaseline survey = baseline_of_samples(
        {sample("a", epyc(), 4, 80), sample("b", epyc(), 10, 90), sample("c", epyc(), 20, 150)}, 10);
    // Losing one figure does not cost the entry its place: the hardware and the latency stay.
    ASSERT_EQ(survey.baseline.entries.size(), 1U);
    const BaselineEntry& entry = survey.baseline.entries[0];
    // The figure is dropped rather than given a threshold of 0, which the reader would refuse
    // along with the whole file.
    EXPECT_FALSE(entry.figures.contains(CheckFigure::memory_read));
    ASSERT_TRUE(entry.figures.contains(CheckFigure::memory_latency));
    // The latency is as noisy, but its margin goes upwards and always leaves a threshold: median
    // 90, distances 10, 0 and 60, MAD 10, so about 134.5.
    EXPECT_GT(entry.figures.at(CheckFigure::memory_latency).threshold, 90);
    ASSERT_EQ(survey.left_out.size(), 1U);
    EXPECT_EQ(survey.left_out[0].entry, entry.name);
    EXPECT_EQ(survey.left_out[0].figure, CheckFigure::memory_read);
    EXPECT_DOUBLE_EQ(survey.left_out[0].rule.median, 10);
    // What was left out keeps the numbers the rule gave, here 10 - 26.69, about -16.69, so that a
    // report can show why there is no threshold.
    EXPECT_NEAR(survey.left_out[0].rule.threshold, 10 - 3 * 1.4826 * 6, 1e-3);
    // What is written reads back: no threshold of 0 in the file.
    EXPECT_EQ(read_baseline_file(baseline_file_text(survey.baseline)).value, survey.baseline);
}

} // namespace
