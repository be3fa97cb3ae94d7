// Taking the reference: vantrel-bandwidth run into memory and its two read
// lines read. Nothing of its output is saved but those two rates.
#include "record/reference.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "format/bandwidth_lines.h"
#include "measure/blocks.h"
#include "record/child.h"
#include "record/watch.h"
#include "support/files.h"
#include "support/text.h"

namespace {

constexpr std::string_view read_operation = "read";

} // namespace

ReferenceBlocks reference_blocks(const std::vector<Cache>& caches)
{
    // Both sizes stay empty until a cache supplies them, so a machine that lists no usable cache
    // still gets blocks from the fallbacks below.
    std::optional<std::uint64_t> l1d_kb;
    std::optional<std::uint64_t> last_kb;
    std::uint32_t last_level = 0;
    for (const Cache& cache : caches) {
        // A size below 2 would halve to 0 in the integer division at the end, giving an empty
        // block.
        if (cache.level == 1 && cache.type == CacheType::data && cache.size_kb >= 2) {
            l1d_kb = cache.size_kb;
        }
        // Comparing levels makes the result independent of the order of the caches. With a 48 kB
        // L1d, a 2048 kB L2 and a 32768 kB L3, last_kb ends as 32768 and the L1d block as 24.
        if (cache.type != CacheType::instruction && cache.level >= last_level && cache.size_kb != 0) {
            last_level = cache.level;
            last_kb = cache.size_kb;
        }
    }
    return {l1d_kb.value_or(assumed_l1d_kb) / 2, memory_block_kb(last_kb)};
}

// Blocks of 24 and 131072 kB give "--read-at 24,131072 --rounds 3".
std::vector<std::string> reference_words(const ReferenceBlocks& blocks)
{
    return {"--read-at", std::to_string(blocks.l1d_kb) + "," + std::to_string(blocks.memory_kb), "--rounds",
            std::to_string(reference_rounds)};
}

std::optional<ReferenceReads> reference_reads(std::string_view output, const ReferenceBlocks& blocks)
{
    std::optional<double> l1d;
    std::optional<double> memory;
    // The return inside the lambda skips one line, not the whole output. If a block has several
    // usable read lines, the last one counts.
    for_each_line(output, [&](std::string_view text) {
        const std::optional<BandwidthLine> line = read_bandwidth_line(text);
        if (!line || line->operation != read_operation || !std::isfinite(line->mebibytes_per_second)
            || !(line->mebibytes_per_second > 0)) {
            return;
        }
        // Two separate tests rather than an else: were both blocks the same size, one line would
        // have to supply both rates.
        if (line->block_kb == blocks.l1d_kb) {
            l1d = line->mebibytes_per_second;
        }
        if (line->block_kb == blocks.memory_kb) {
            memory = line->mebibytes_per_second;
        }
    });
    if (!l1d || !memory) {
        return std::nullopt;
    }
    return ReferenceReads{*l1d, *memory};
}

ReferenceTaking take_reference(const std::string& path, const ReferenceBlocks& blocks, std::uint32_t cpu, int signal_fd)
{
    ReferenceTaking taking;
    const std::vector<std::string> words = reference_words(blocks);
    const std::string command = "vantrel-bandwidth " + joined_words(words);
    PendingFile memory;
    memory.fd = memfd_create("vantrel-reference", MFD_CLOEXEC);
    // A description, not a path: the output exists only behind memory.fd.
    memory.final_path = "the reference's output";
    if (memory.fd < 0) {
        taking.why_none = std::string("cannot hold its output: ") + std::strerror(errno);
        return taking;
    }
    const VantrelStart start = start_vantrel(path, words, cpu, memory.fd, false);
    // Each way out from here on must close memory.fd, and a child that got a pid must be waited
    // for, or it would stay behind as a zombie.
    if (start.failure) {
        close(memory.fd);
        if (start.pid > 0) {
            waitpid(start.pid, nullptr, 0); // it ended at once, having run nothing
        }
        taking.why_none = start.failure->message;
        return taking;
    }
    Progress silent; // the run's own progress line is drawn around it
    const Ending ending = watch(start, signal_fd, memory, silent);
    // The output must be read before the close, because a memfd's contents go with its last
    // descriptor.
    const std::string output = written_to(memory.fd);
    close(memory.fd);
    taking.interruption = ending.interruption;
    // The interruption is tested first: the signal is passed on to the program, so killed_by may
    // be set as well, and the request to stop is the real cause. The output is parsed only after a
    // clean exit, so rates from a run that failed are never used.
    if (ending.interruption != 0) {
        taking.why_none = command + " was interrupted";
    } else if (ending.failure) {
        taking.why_none = ending.failure->message + " in " + command;
    } else if (ending.killed_by != 0) {
        taking.why_none = command + " was killed by " + strsignal(ending.killed_by);
    } else if (ending.exit_status != 0) {
        taking.why_none = command + " failed with exit status " + std::to_string(ending.exit_status);
    } else if (!(taking.reads = reference_reads(output, blocks))) {
        taking.why_none = command + " gave no read rate of both blocks";
    }
    return taking;
}
