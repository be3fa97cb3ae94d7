// Asking the kernel where a block's pages lie and binding a block to a
// node, through move_pages and mbind. It never moves a page.
#include "system/page_nodes.h"

#include <cerrno>
#include <cstring>
#include <linux/mempolicy.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "support/text.h"
#include "system/pages.h"

namespace {

// Pages asked about in one call, so that the arrays stay small whatever
// the block's size.
constexpr std::size_t pages_per_query = 4096;

// The bits of one word of a node mask.
constexpr std::uint32_t nodes_per_word = 8 * sizeof(unsigned long);

} // namespace

Result<PageNodes> page_nodes(const void* block, std::size_t bytes)
{
    PageNodes nodes;
    if (bytes == 0) {
        return {nodes, {}};
    }
    const std::uintptr_t page = base_page_bytes();
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + bytes;
    std::vector<void*> pages;
    std::vector<int> status;
    for (std::uintptr_t at = first; at < end;) {
        pages.clear();
        for (; at < end && pages.size() < pages_per_query; at += page) {
            pages.push_back(reinterpret_cast<void*>(at));
        }
        status.assign(pages.size(), 0);
        // No node list: the kernel writes each page's node into `status`
        // (or a negative errno, -ENOENT for a page not yet touched).
        if (syscall(SYS_move_pages, 0, pages.size(), pages.data(), nullptr, status.data(), 0) != 0) {
            if (errno == ENOSYS) {
                nodes.unsupported = true;
                return {nodes, {}};
            }
            return {std::nullopt,
                    Failure{format("cannot ask where the pages lie (move_pages: %s)", std::strerror(errno))}};
        }
        for (const int node : status) {
            if (node >= 0) {
                ++nodes.pages_on_node[static_cast<std::uint32_t>(node)];
            } else {
                ++nodes.pages_absent;
            }
        }
    }
    return {nodes, {}};
}

std::uint64_t pages_off_node(const PageNodes& nodes, std::uint32_t node)
{
    std::uint64_t off = 0;
    for (const auto& [on, pages] : nodes.pages_on_node) {
        off += on == node ? 0 : pages;
    }
    return off;
}

Outcome bind_to_node(void* block, std::size_t bytes, std::uint32_t node)
{
    std::vector<unsigned long> mask(node / nodes_per_word + 1, 0);
    mask[node / nodes_per_word] |= 1UL << (node % nodes_per_word);
    // The kernel reads one bit fewer than the count it is given.
    const unsigned long mask_bits = mask.size() * nodes_per_word + 1;
    if (syscall(SYS_mbind, block, bytes, MPOL_BIND, mask.data(), mask_bits, 0) != 0) {
        return Failure{format("cannot bind memory to node %u (mbind: %s)", node, std::strerror(errno))};
    }
    return std::nullopt;
}
