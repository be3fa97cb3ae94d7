// The memory a chase runs through: one mapping per block, of base pages or
// of transparent huge pages as its page mode asks. Never touches the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "format/latency_lines.h"
#include "support/failure.h"

struct MappedBlock {
    void* mapping = nullptr;
    std::size_t mapping_bytes = 0;
    void* block = nullptr; // within the mapping, aligned to a huge page in huge mode
    std::size_t block_bytes = 0;
    std::size_t advised_bytes = 0; // the block rounded up to whole huge pages, in huge mode
};

// A fresh anonymous mapping for a block of `block_bytes`. Huge mode aligns
// the block to a huge page and asks for huge pages over the whole pages it
// spans (madvise MADV_HUGEPAGE); the other modes ask for none
// (MADV_NOHUGEPAGE), so that a system set to give them always still gives
// base pages. The failure is the system's reason.
Result<MappedBlock> map_block(std::size_t block_bytes, PageMode mode, std::uint64_t huge_page_bytes);

void unmap_block(const MappedBlock& block);

// The percentage of a huge-mode block's pages that are huge, read from
// the system's account of the mapping; nothing when it cannot be read.
std::optional<double> huge_page_percent(const MappedBlock& block);
