// The memory a chase runs through, mapped and advised per block. It never
// reads or writes the block itself.
#include "latency/blocks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>

#include "system/pages.h"

// Reserves address space for one block and advises the kernel on its page size before anything
// touches it, since pages get their size when first faulted in. The result keeps two addresses:
// the raw mapping, which unmap_block must give back whole, and the aligned start, where the chase
// runs and which huge_page_percent looks up. Nothing unmaps by itself, so each successful
// map_block needs one unmap_block.
Result<MappedBlock> map_block(std::size_t block_bytes, PageMode mode, std::uint64_t huge_page_bytes)
{
    MappedBlock mapped;
    mapped.block_bytes = block_bytes;
    const bool huge = mode == PageMode::huge && huge_page_bytes > 0;
    const std::size_t align = huge ? static_cast<std::size_t>(huge_page_bytes) : 0;
    // With 2 MiB huge pages, a 3 MiB block gives 4 MiB here and a 6 MiB mapping, whose spare page
    // leaves room to move the start up.
    const std::size_t whole = huge ? (block_bytes + align - 1) / align * align : block_bytes;
    mapped.mapping_bytes = whole + align;
    mapped.mapping = mmap(nullptr, mapped.mapping_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped.mapping == MAP_FAILED) {
        return {std::nullopt, Failure{std::strerror(errno)}};
    }
    auto start = reinterpret_cast<std::uintptr_t>(mapped.mapping);
    if (huge) {
        start = (start + align - 1) / align * align;
    }
    mapped.block = reinterpret_cast<void*>(start);
    if (huge) {
        mapped.advised_bytes = whole;
        (void)madvise(mapped.block, whole, MADV_HUGEPAGE); // a kernel without them gives base pages
    } else {
        (void)madvise(mapped.mapping, mapped.mapping_bytes, MADV_NOHUGEPAGE);
    }
    return {mapped, {}};
}

void unmap_block(const MappedBlock& block)
{
    if (block.mapping != nullptr) {
        munmap(block.mapping, block.mapping_bytes);
    }
}

std::optional<double> huge_page_percent(const MappedBlock& block)
{
    const auto share = read_huge_share(SystemRoots{}, block.block);
    if (!share || share->size_kb == 0) {
        return std::nullopt;
    }
    return std::min(100.0, static_cast<double>(share->huge_kb) / static_cast<double>(share->size_kb) * 100);
}
