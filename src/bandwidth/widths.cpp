// Which widths of loops this program holds and which of them the CPU can
// run. Only usable_widths asks the CPU; nothing here times or prints.
#include "bandwidth/widths.h"

#include <algorithm>

#if defined(__aarch64__) || defined(__powerpc64__) || defined(__s390x__)
#include <sys/auxv.h>
#endif

#include "format/bandwidth_lines.h"
#include "support/failure.h"

namespace {

// Joins the names in the order given, which puts them widest first in choose_width's messages when
// its lists come from built_widths and usable_widths. An empty list gives an empty string.
std::string names_of(const std::vector<WidthLoops>& widths)
{
    std::string names;
    for (const WidthLoops& width : widths) {
        names += (names.empty() ? "" : ", ") + std::string(width.name);
    }
    return names;
}

#if defined(__aarch64__)
// HWCAP_ASIMD of the kernel's aarch64 hardware capabilities.
constexpr unsigned long advanced_simd_capability = 1UL << 1;
#elif defined(__powerpc64__)
// PPC_FEATURE_HAS_VSX of the kernel's powerpc hardware capabilities.
constexpr unsigned long vsx_capability = 0x00000080UL;
#elif defined(__s390x__)
// HWCAP_S390_VX: the vector facility, and the kernel's saving of its registers.
constexpr unsigned long vector_facility_capability = 1UL << 11;
#endif

bool cpu_has(const WidthLoops& width)
{
    const std::string name = width.name;
#if defined(__x86_64__)
    // GCC and Clang fill the data behind __builtin_cpu_supports here. Repeating the call for each
    // width does no harm, and it keeps the answer right even if this runs before the program's
    // constructors.
    __builtin_cpu_init();
    if (name == "avx512") {
        return __builtin_cpu_supports("avx512f") != 0;
    }
    if (name == "avx2") {
        return __builtin_cpu_supports("avx2") != 0;
    }
#elif defined(__aarch64__)
    if (name == "neon") {
        return (getauxval(AT_HWCAP) & advanced_simd_capability) != 0;
    }
#elif defined(__powerpc64__)
    if (name == "vsx") {
        return (getauxval(AT_HWCAP) & vsx_capability) != 0;
    }
#elif defined(__s390x__)
    if (name == "zvector") {
        return (getauxval(AT_HWCAP) & vector_facility_capability) != 0;
    }
#endif
    // A name that none of the tests above caught counts as runnable. A new width that needs a CPU
    // feature therefore needs its own test here, or usable_widths would offer it on a CPU that
    // faults on its instructions.
    return true; // sse2 on x86-64, and scalar everywhere
}

} // namespace

// The order is part of the contract: usable_widths keeps it, and choose_width takes the first
// element as the widest.
std::vector<WidthLoops> built_widths()
{
#if defined(__x86_64__)
    return {avx512_loops(), avx2_loops(), sse2_loops(), scalar_loops()};
#elif defined(__aarch64__)
    return {neon_loops(), scalar_loops()};
#elif defined(__powerpc64__)
    return {vsx_loops(), scalar_loops()};
#elif defined(__s390x__)
    return {zvector_loops(), scalar_loops()};
#else
    return {scalar_loops()};
#endif
}

std::vector<WidthLoops> usable_widths()
{
    std::vector<WidthLoops> usable;
    for (const WidthLoops& width : built_widths()) {
        if (cpu_has(width)) {
            usable.push_back(width);
        }
    }
    return usable;
}

std::string missing_width_note()
{
#if defined(__riscv)
    return "the vector extension's loops are not built (the compiler cannot build them): 64-bit scalar";
#else
    return "";
#endif
}

Result<WidthLoops> choose_width(const std::vector<WidthLoops>& usable, const std::vector<WidthLoops>& built,
                                const std::string& name)
{
    if (name.empty()) {
        // An empty list would make front() undefined, so the caller must pass at least one width.
        // usable_widths meets this because cpu_has passes scalar without a test.
        return {usable.front(), {}};
    }
    const auto named = [&](const WidthLoops& width) { return name == width.name; };
    const auto found = std::find_if(usable.begin(), usable.end(), named);
    if (found != usable.end()) {
        return {*found, {}};
    }
    // Looked up only after the search of `usable` failed, so a hit means the program has the loops
    // but this CPU lacks the instructions. With avx512 built and only avx2, sse2 and scalar
    // usable, "avx512" gets this message, while a misspelt name gets the one below with the list
    // of built widths.
    if (std::any_of(built.begin(), built.end(), named)) {
        return {std::nullopt,
                Failure{"--width " + name + ": this CPU cannot run it (it can run: " + names_of(usable) + ")",
                        usage_error_status}};
    }
    return {std::nullopt,
            Failure{"--width " + name + ": not a width of this program (it has: " + names_of(built) + ")",
                    usage_error_status}};
}

BandwidthLoop loop_of(const WidthLoops& width, std::string_view operation)
{
    // The comparisons go by position in bandwidth_operations, so reordering that array without
    // changing this function would pair names with the wrong loops.
    if (operation == bandwidth_operations[0]) {
        return width.read;
    }
    if (operation == bandwidth_operations[1]) {
        return width.write;
    }
    if (operation == bandwidth_operations[2]) {
        return width.copy;
    }
    // The last name is not compared: whatever failed the four comparisons gets the non-temporal
    // copy, so the caller must pass one of bandwidth_operations.
    return operation == bandwidth_operations[3] ? width.write_nontemporal : width.copy_nontemporal;
}
