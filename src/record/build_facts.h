// The build facts a vantrel carries in its own file: the compiler and the
// flags of its timed loops, in its ELF section .vantrel_build. Reads files only.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

// The section the build writes into vantrel: "compiler: ..." and "build
// flags: ..." lines.
inline constexpr std::string_view build_facts_section = ".vantrel_build";

struct BuildFacts {
    std::string compiler;
    std::string build_flags;
};

// The bytes of the section called `name` in an ELF file's bytes, 32- or
// 64-bit, of either byte order; the failure says why there are none ("is
// not an ELF file", "has no .vantrel_build section", ...). Pure.
Result<std::string> elf_section(std::string_view file, std::string_view name);

// The facts in the section's text, up to its closing zero byte; a failure
// when it holds neither. Pure.
Result<BuildFacts> build_facts_from_section(std::string_view section);

// The build facts of the program at `path`; the failure reads "PATH is not
// an ELF file" and the like.
Result<BuildFacts> read_build_facts(const std::string& path);
