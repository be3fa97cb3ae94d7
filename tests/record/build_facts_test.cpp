// The build facts read from a vantrel's ELF file: the real built vantrel,
// small ELF files of every class and byte order made here, and damaged ones.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.h"
#include "record/build_facts.h"
#include "record_run.h"

namespace {

// Makes small ELF images in memory and checks what the reader says of them, of the built vantrel
// and of damaged input. elf_file turns a list of TestSection into the bytes of a file; elf_section
// takes such bytes and gives one section's contents or a failure, and build_facts_from_section
// gets the compiler and the flags out of those contents. read_build_facts starts from a path
// instead. Failure messages are compared word for word, so a change of wording in the reader must
// be made here too.
struct TestSection {
    std::string name;
    std::string bytes;
    std::uint32_t type = 1; // SHT_PROGBITS
};

// An ELF file with a null section, `sections` and the name table last:
// only what a section reader looks at, in the class and byte order asked.
std::string elf_file(bool is_64, bool big_endian, const std::vector<TestSection>& sections)
{
    // Offsets and sizes take 8 bytes in the 64-bit class and 4 in the 32-bit one, which also moves
    // the fields behind them; hence the paired numbers below.
    const std::size_t word = is_64 ? 8 : 4;
    const std::size_t header_size = is_64 ? 64 : 52;
    const std::size_t entry_size = is_64 ? 64 : 40;
    std::string file(header_size, '\0');
    // Overwrites bytes in place, so the file must already reach past at + size. The value 0x0102
    // in 2 bytes becomes 01 02 in big-endian order (shifts 8, 0) and 02 01 in little-endian
    // (shifts 0, 8).
    auto put = [&](std::size_t at, std::uint64_t value, std::size_t size) {
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t shift = 8 * (big_endian ? size - 1 - k : k);
            file[at + k] = static_cast<char>(value >> shift & 0xff);
        }
    };
    // The literal is split because E is a hex digit and would be read as part of the \x7f escape.
    file.replace(0, 4,
                 "\x7f"
                 "ELF");
    file[4] = is_64 ? 2 : 1;
    file[5] = big_endian ? 2 : 1;
    // Name offset 0 must be the empty string, since the null section's zeroed entry points there.
    std::string names(1, '\0');
    std::vector<std::pair<std::size_t, std::size_t>> placed; // offset, name
    for (const TestSection& section : sections) {
        // Both sizes are taken before anything is appended, so they are where this section's bytes
        // and name will start.
        placed.emplace_back(file.size(), names.size());
        file += section.bytes;
        names += section.name + '\0';
    }
    const std::size_t names_name = names.size();
    names += std::string(".shstrtab") + '\0';
    const std::size_t names_at = file.size();
    file += names;
    const std::size_t table_at = file.size();
    // Two more than asked for: the null section at index 0, which stays all zeros, and the name
    // table at the end.
    const std::size_t count = sections.size() + 2;
    file.append(count * entry_size, '\0');
    auto put_section = [&](std::size_t index, std::size_t name, std::uint32_t type, std::size_t at, std::size_t size) {
        const std::size_t entry = table_at + index * entry_size;
        put(entry, name, 4);
        put(entry + 4, type, 4);
        put(entry + (is_64 ? 24 : 16), at, word);
        put(entry + (is_64 ? 32 : 20), size, word);
    };
    for (std::size_t k = 0; k < sections.size(); ++k) {
        put_section(k + 1, placed[k].second, sections[k].type, placed[k].first, sections[k].bytes.size());
    }
    // Type 3 is SHT_STRTAB. Its index, count - 1, goes into the header below, which is how a
    // reader finds the section names.
    put_section(count - 1, names_name, 3, names_at, names.size());
    put(is_64 ? 0x28 : 0x20, table_at, word);
    put(is_64 ? 0x3a : 0x2e, entry_size, 2);
    put(is_64 ? 0x3c : 0x30, count, 2);
    put(is_64 ? 0x3e : 0x32, count - 1, 2);
    return file;
}

// The NUL is added by hand because building a std::string from a literal drops the literal's own.
const std::string facts_text = std::string("compiler: GNU 14.2.0\nbuild flags: -O2 -ffp-contract=off\n") + '\0';

TEST(BuildFacts, ReadFromTheBuiltVantrel)
{
    const Result<BuildFacts> facts = read_build_facts(vantrel_path());
    ASSERT_TRUE(facts.value) << facts.failure.message;
    EXPECT_EQ(facts.value->compiler, BUILD_COMPILER);
    // The flags the timed loops are really built with, each unit's own too.
    for (const char* flag : {"-ffp-contract=off", "-falign-loops=64", "-fno-strict-aliasing"}) {
        EXPECT_NE(facts.value->build_flags.find(flag), std::string::npos) << flag << " in " << facts.value->build_flags;
    }

    // Renamed, the section is not there; cut short, the file is damaged.
    std::string file = read_file(vantrel_path());
    // 64 bytes hold the whole ELF header, so the table offset in it can still be read but points
    // past the end.
    const std::string file_start = file.substr(0, 64);
    const std::size_t name_at = file.find(build_facts_section);
    ASSERT_NE(name_at, std::string::npos);
    // Changes one letter without changing any length, so every offset in the file still holds and
    // only the lookup by name fails.
    file[name_at + 1] = 'V';
    EXPECT_EQ(elf_section(file, build_facts_section).failure.message, "has no .vantrel_build section");
    EXPECT_EQ(elf_section(file_start, build_facts_section).failure.message,
              "is a damaged ELF file: its section headers lie outside it");
}

TEST(BuildFacts, EveryClassAndByteOrder)
{
    for (const bool is_64 : {false, true}) {
        for (const bool big_endian : {false, true}) {
            const std::string file = elf_file(is_64, big_endian, {{".text", "code"}, {".vantrel_build", facts_text}});
            const Result<std::string> section = elf_section(file, build_facts_section);
            ASSERT_TRUE(section.value) << is_64 << big_endian << section.failure.message;
            EXPECT_EQ(*section.value, facts_text);
            const Result<BuildFacts> facts = build_facts_from_section(*section.value);
            ASSERT_TRUE(facts.value);
            EXPECT_EQ(facts.value->compiler, "GNU 14.2.0");
            EXPECT_EQ(facts.value->build_flags, "-O2 -ffp-contract=off");
        }
    }
}

TEST(BuildFacts, SaysWhyThereAreNone)
{
    const std::string good = elf_file(true, true, {{".vantrel_build", facts_text}});
    // One section makes three table entries of 64 bytes, and the table is the last thing in the
    // file.
    const std::size_t table_at = good.size() - 3 * 64;
    std::string past_the_end = good;
    // Skips the null entry (64) to the offset field (24) of the first real one. 0x7f in the top
    // byte puts the section far beyond any file's end.
    past_the_end[table_at + 64 + 24] = '\x7f'; // the section's offset, most significant byte first
    // Type 8 is SHT_NOBITS, a section that takes no room in the file, so there is nothing to read.
    // The last case keeps only the null entry of the three that the header counts.
    const std::pair<std::string, std::string> cases[] = {
        {"#!/bin/sh\nexec qemu vantrel\n", "is not an ELF file"},
        {"", "is not an ELF file"},
        {std::string("\x7f"
                     "ELF\x03\x01",
                     6),
         "is an ELF file of a class or byte order not known"},
        {elf_file(false, false, {{".text", "code"}}), "has no .vantrel_build section"},
        {elf_file(true, false, {{".vantrel_build", "", 8}}),
         "is a damaged ELF file: its .vantrel_build section lies outside it"},
        {past_the_end, "is a damaged ELF file: its .vantrel_build section lies outside it"},
        {good.substr(0, table_at + 64), "is a damaged ELF file: its section headers lie outside it"},
    };
    for (const auto& [file, message] : cases) {
        EXPECT_EQ(elf_section(file, build_facts_section).failure.message, message) << message;
    }
    // The undamaged file is read, so the failures above come from the damage and not from
    // elf_file.
    EXPECT_TRUE(elf_section(good, build_facts_section).value);

    // The compiler line behind the NUL does not make up for the facts missing before it.
    EXPECT_EQ(build_facts_from_section(std::string("nothing here\n") + '\0' + "compiler: hidden\n").failure.message,
              "has a .vantrel_build section without a compiler or build flags in it");
    EXPECT_EQ(read_build_facts("/nonexistent/vantrel").failure.message,
              "cannot read /nonexistent/vantrel: No such file or directory");
}

} // namespace
