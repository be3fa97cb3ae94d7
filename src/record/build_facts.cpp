// Finding the build facts section in an ELF file: the header's class and
// byte order, the section headers, their names. Never trusts an offset
// before checking it lies inside the file.
#include "record/build_facts.h"

#include <cstdint>
#include <optional>

#include "support/files.h"
#include "support/text.h"

namespace {

// The identification bytes and the header fields used, for each class.
constexpr std::string_view elf_magic = "\x7f"
                                       "ELF";
// Both bytes sit in the identification part of the header, which is laid out alike in either class
// and byte order, so they can be read before a Layout or Reader is chosen.
constexpr std::size_t class_at = 4;
constexpr std::size_t byte_order_at = 5;
constexpr char class_32 = 1;
constexpr char class_64 = 2;
constexpr char least_significant_first = 1;
constexpr char most_significant_first = 2;
constexpr std::uint32_t no_bits_section = 8; // SHT_NOBITS: nothing in the file
constexpr std::uint64_t extended_index = 0xffff; // SHN_XINDEX

// Where the fields lie in a header of one class: the ELF header's section
// header offset, entry size, count and name table index, and in a section
// header its name, type, offset and size.
struct Layout {
    std::size_t header_size;
    std::size_t sections_offset_at, sections_offset_size;
    std::size_t entry_size_at, count_at, names_index_at;
    // word_size is the width of a section header's offset and size only; its name, type and link
    // are 4 bytes in both classes.
    std::size_t name_at, type_at, offset_at, size_at, link_at, word_size;
};
constexpr Layout layout_32{52, 0x20, 4, 0x2e, 0x30, 0x32, 0, 4, 16, 20, 24, 4};
constexpr Layout layout_64{64, 0x28, 8, 0x3a, 0x3c, 0x3e, 0, 4, 24, 32, 40, 8};

// Reads numbers out of the file's bytes in the file's own byte order, whatever the order of the
// machine running this. It only views the bytes, so they must outlive it.
struct Reader {
    std::string_view file;
    bool big_endian;

    // `size` bytes at `at` as an unsigned number; nothing past the end.
    std::optional<std::uint64_t> number(std::uint64_t at, std::size_t size) const
    {
        // The position is compared first because file.size() - at would wrap round if at were
        // larger. Adding at + size instead could overflow for an offset taken from a damaged file.
        if (at > file.size() || size > file.size() - at) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < size; ++k) {
            // The most significant byte is taken first, which is the last one in a little-endian
            // file: bytes 34 12 are read as 12, then 34, giving 0x1234.
            const std::size_t byte = big_endian ? k : size - 1 - k;
            // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and
            // set all the higher bits of the value.
            value = value << 8 | static_cast<unsigned char>(file[static_cast<std::size_t>(at) + byte]);
        }
        return value;
    }
};

struct Section {
    std::uint64_t name = 0, type = 0, offset = 0, size = 0, link = 0;
};

// Reads one section header at file position `at`, or nothing if a field lies past the end. The
// offset and size it returns are as the file states them: callers must check them against the file
// before using them.
std::optional<Section> section_at(const Reader& reader, const Layout& layout, std::uint64_t at)
{
    const auto name = reader.number(at + layout.name_at, 4);
    const auto type = reader.number(at + layout.type_at, 4);
    const auto offset = reader.number(at + layout.offset_at, layout.word_size);
    const auto size = reader.number(at + layout.size_at, layout.word_size);
    const auto link = reader.number(at + layout.link_at, 4);
    if (!name || !type || !offset || !size || !link) {
        return std::nullopt;
    }
    return Section{*name, *type, *offset, *size, *link};
}

// The messages are predicates without a subject, such as "has no sections", because
// read_build_facts puts the path in front of them.
Result<std::string> failed(const std::string& message)
{
    return {std::nullopt, {message}};
}

} // namespace

Result<std::string> elf_section(std::string_view file, std::string_view name)
{
    // The magic is 4 bytes and the two bytes after it are indexed directly below, so a file of 5
    // bytes or fewer is refused here.
    if (!file.starts_with(elf_magic) || file.size() <= byte_order_at) {
        return failed("is not an ELF file");
    }
    const char elf_class = file[class_at];
    const char byte_order = file[byte_order_at];
    if ((elf_class != class_32 && elf_class != class_64)
        || (byte_order != least_significant_first && byte_order != most_significant_first)) {
        return failed("is an ELF file of a class or byte order not known");
    }
    const Layout& layout = elf_class == class_64 ? layout_64 : layout_32;
    const Reader reader{file, byte_order == most_significant_first};
    const std::string damaged = "is a damaged ELF file: its section headers lie outside it";
    const auto table_at = reader.number(layout.sections_offset_at, layout.sections_offset_size);
    const auto entry_size = reader.number(layout.entry_size_at, 2);
    auto count = reader.number(layout.count_at, 2);
    auto names_index = reader.number(layout.names_index_at, 2);
    if (!table_at || !entry_size || !count || !names_index) {
        return failed(damaged);
    }
    if (*table_at == 0) {
        return failed("has no sections");
    }
    // An entry must reach the end of its link field: 28 bytes for the 32-bit layout, 44 for the
    // 64-bit one. This also keeps a zero entry size from the division below. Larger entries are
    // accepted, since entry_size is the stride.
    if (*entry_size < layout.link_at + 4) {
        return failed(damaged);
    }
    // With more sections than the header can count, the first section
    // header holds the count and the name table's index.
    if (*count == 0 || *names_index == extended_index) {
        const std::optional<Section> first = section_at(reader, layout, *table_at);
        if (!first) {
            return failed(damaged);
        }
        // The two fields overflow independently, so each is replaced only if it holds its own
        // escape value: a count of 0 or an index of 0xffff.
        count = *count == 0 ? first->size : *count;
        names_index = *names_index == extended_index ? first->link : *names_index;
    }
    // Dividing avoids the overflow that count times entry size could have, as an extended count
    // may be a 64-bit number. It also bounds the loop below by what the file could hold.
    if (*count > file.size() / *entry_size) {
        return failed(damaged);
    }
    const std::optional<Section> names = section_at(reader, layout, *table_at + *names_index * *entry_size);
    // A name table index at or past the count is refused even if bytes that read as a header lie
    // there. The offset is tested before it is subtracted, so the subtraction cannot wrap.
    if (*names_index >= *count || !names || names->offset > file.size() || names->size > file.size() - names->offset) {
        return failed(damaged);
    }
    const std::string_view name_table
        = file.substr(static_cast<std::size_t>(names->offset), static_cast<std::size_t>(names->size));
    for (std::uint64_t index = 0; index < *count; ++index) {
        const std::optional<Section> section = section_at(reader, layout, *table_at + index * *entry_size);
        if (!section) {
            return failed(damaged);
        }
        // A section whose name lies outside the table cannot be the one sought, so it is passed
        // over rather than failing the file. The test also keeps substr from throwing on a
        // position past the end.
        if (section->name >= name_table.size()) {
            continue;
        }
        const std::string_view rest = name_table.substr(static_cast<std::size_t>(section->name));
        // A name runs to its zero byte, or to the table's end if there is none. The whole name
        // must match, so ".vantrel_build2" is not taken for ".vantrel_build".
        if (rest.substr(0, rest.find('\0')) != name) {
            continue;
        }
        // A section of the no-bits type states a size but has no bytes in the file, so its range
        // must not be read even when it would fit. The first section of the right name settles the
        // result, good or bad.
        if (section->type == no_bits_section || section->offset > file.size()
            || section->size > file.size() - section->offset) {
            return failed("is a damaged ELF file: its " + std::string(name) + " section lies outside it");
        }
        // The bytes are copied, so the result does not depend on the caller's buffer.
        return {std::string(
                    file.substr(static_cast<std::size_t>(section->offset), static_cast<std::size_t>(section->size))),
                {}};
    }
    return failed("has no " + std::string(name) + " section");
}

Result<BuildFacts> build_facts_from_section(std::string_view section)
{
    BuildFacts facts;
    // A key counts only at the very start of a line, other lines are ignored, and a repeated key
    // overwrites the earlier value.
    for_each_line(section.substr(0, section.find('\0')), [&](std::string_view line) {
        constexpr std::string_view compiler_key = "compiler: ";
        constexpr std::string_view flags_key = "build flags: ";
        if (line.starts_with(compiler_key)) {
            facts.compiler = trimmed(line.substr(compiler_key.size()));
        } else if (line.starts_with(flags_key)) {
            facts.build_flags = trimmed(line.substr(flags_key.size()));
        }
    });
    // One fact is enough: the other is then left empty, and callers must expect that.
    if (facts.compiler.empty() && facts.build_flags.empty()) {
        return {std::nullopt,
                {"has a " + std::string(build_facts_section) + " section without a compiler or build flags in it"}};
    }
    return {facts, {}};
}

Result<BuildFacts> read_build_facts(const std::string& path)
{
    // Far larger than any vantrel, even one built for debugging.
    constexpr std::size_t most_program_bytes = std::size_t{256} << 20;
    // The limit is 256 MiB, since the whole file is held in memory while its section is looked
    // for.
    const Result<std::string> file = read_regular_file(path, most_program_bytes);
    if (!file.value) {
        return {std::nullopt, {"cannot read " + path + ": " + file.failure.message}};
    }
    const Result<std::string> section = elf_section(*file.value, build_facts_section);
    if (!section.value) {
        return {std::nullopt, {path + " " + section.failure.message}};
    }
    Result<BuildFacts> facts = build_facts_from_section(*section.value);
    if (!facts.value) {
        // "has a .vantrel_build section without ..." becomes "PATH has a .vantrel_build section
        // without ...".
        facts.failure.message = path + " " + facts.failure.message;
    }
    return facts;
}
