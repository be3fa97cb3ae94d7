// Where the pages of a block lie: the kernel asked with move_pages in query
// mode (no page moves), and a block's pages bound to one node before they
// are first touched. Plain system calls: no NUMA library is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "support/failure.h"

// The pages of a block by the node that holds them.
struct PageNodes {
    std::map<std::uint32_t, std::uint64_t> pages_on_node;
    std::uint64_t pages_absent = 0; // never touched, so on no node yet
    bool unsupported = false; // the kernel (or an emulator) cannot say
};

// The node of every page of the `bytes` at `block`, from the page holding
// its first byte to the page holding its last. A kernel built without NUMA,
// or an emulator that does not pass the call on, gives `unsupported`; any
// other failure of the call is the failure.
Result<PageNodes> page_nodes(const void* block, std::size_t bytes);

// The pages that lie on a node other than `node` (absent ones not counted).
std::uint64_t pages_off_node(const PageNodes& nodes, std::uint32_t node);

// Binds the pages of the page-aligned `block` to `node` (mbind, MPOL_BIND),
// so that their first touch places them there whichever CPU touches them.
// A kernel or emulator without the call gives its failure.
Outcome bind_to_node(void* block, std::size_t bytes, std::uint32_t node);
