/* A hand-written pointer chase, the reference vantrel-latency is compared
 * with: the same order of the same lines (the same generator, shuffle and
 * page order, from the same seed), the same mapping and page advice, the
 * same number of loads, timed the same way. Never reads vantrel's code.
 *
 * Usage: chase -b BLOCK_KB -s SEED -n LOADS -r ROUNDS -l LINE_BYTES -p PAGE_BYTES
 *              [-H HUGE_PAGE_BYTES] MODE
 *   MODE is base, page-ordered or huge; prints one line, "MODE BLOCK_KB
 *   MEDIAN_NS", the median of the rounds' nanoseconds per load.
 */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static uint64_t random_state;

static uint64_t next_random(void)
{
    random_state += 0x9e3779b97f4a7c15ULL;
    uint64_t z = random_state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

static uint64_t random_below(uint64_t bound)
{
    const uint64_t rejected = (0 - bound) % bound;
    for (;;) {
        const uint64_t drawn = next_random();
        if (drawn >= rejected)
            return drawn % bound;
    }
}

static void shuffle(uint32_t *first, uint32_t count)
{
    for (uint32_t left = count; left > 1; --left) {
        const uint32_t partner = (uint32_t)random_below(left);
        const uint32_t kept = first[left - 1];
        first[left - 1] = first[partner];
        first[partner] = kept;
    }
}

/* The visiting order of a block's lines, as the program builds it. */
static void build_order(uint32_t *visits, uint32_t lines, uint32_t lines_per_page, int page_ordered, uint64_t seed)
{
    random_state = seed;
    if (!page_ordered || lines_per_page <= 1 || lines <= lines_per_page) {
        for (uint32_t i = 0; i < lines; ++i)
            visits[i] = i;
        shuffle(visits, lines);
        return;
    }
    const uint32_t pages = (lines + lines_per_page - 1) / lines_per_page;
    uint32_t *page_visits = malloc(sizeof *page_visits * pages);
    for (uint32_t i = 0; i < pages; ++i)
        page_visits[i] = i;
    shuffle(page_visits, pages);
    uint32_t at = 0;
    for (uint32_t i = 0; i < pages; ++i) {
        const uint32_t first = page_visits[i] * lines_per_page;
        const uint32_t count = lines - first < lines_per_page ? lines - first : lines_per_page;
        for (uint32_t k = 0; k < count; ++k)
            visits[at + k] = first + k;
        shuffle(visits + at, count);
        at += count;
    }
    free(page_visits);
}

#define LOAD p = *(void **)p;
#define LOAD8 LOAD LOAD LOAD LOAD LOAD LOAD LOAD LOAD
#define LOAD64 LOAD8 LOAD8 LOAD8 LOAD8 LOAD8 LOAD8 LOAD8 LOAD8

/* 64 dependent loads a step, as the program's step. */
__attribute__((noinline)) static void *chase(void *p, uint32_t steps)
{
    for (uint32_t s = 0; s < steps; ++s) {
        LOAD64
    }
    return p;
}

static void *volatile sink;

static uint64_t now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000ULL + (uint64_t)t.tv_nsec;
}

static int by_value(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    uint64_t block_kb = 1, seed = 0, loads = 1 << 20, rounds = 5, line = 64, page = 4096, huge_page = 2 << 20;
    int option;
    while ((option = getopt(argc, argv, "b:s:n:r:l:p:H:")) != -1) {
        uint64_t value = strtoull(optarg, NULL, 10);
        switch (option) {
        case 'b': block_kb = value; break;
        case 's': seed = value; break;
        case 'n': loads = value; break;
        case 'r': rounds = value; break;
        case 'l': line = value; break;
        case 'p': page = value; break;
        case 'H': huge_page = value; break;
        default: return 2;
        }
    }
    const uint32_t steps = (uint32_t)((loads + 63) / 64);
    double *ns = malloc(sizeof *ns * rounds);
    if (optind + 1 != argc || block_kb == 0 || rounds == 0 || line == 0)
        return 2;
    const char *mode = argv[optind];
    const int huge = strcmp(mode, "huge") == 0;
    const int page_ordered = strcmp(mode, "page-ordered") == 0;
    const size_t bytes = (size_t)block_kb * 1024;
    const size_t align = huge ? huge_page : 0;
    const size_t whole = huge ? (bytes + align - 1) / align * align : bytes;
    const size_t mapped = whole + align;
    char *mapping = mmap(NULL, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        perror("mmap");
        return 1;
    }
    char *block = mapping;
    if (huge) {
        block = (char *)(((uintptr_t)mapping + align - 1) / align * align);
        madvise(block, whole, MADV_HUGEPAGE);
    } else {
        madvise(mapping, mapped, MADV_NOHUGEPAGE);
    }
    const uint32_t lines = (uint32_t)(bytes / line);
    uint32_t *visits = malloc(sizeof *visits * lines);
    build_order(visits, lines, (uint32_t)(page / line), page_ordered, seed);
    for (uint32_t i = 0; i < lines; ++i)
        *(void **)(block + (size_t)visits[i] * line) = block + (size_t)visits[(i + 1) % lines] * line;
    void *p = block + (size_t)visits[0] * line;
    p = chase(p, (lines + 63) / 64); /* once round the cycle, as the program does */
    for (uint64_t r = 0; r < rounds; ++r) {
        const uint64_t begin = now_ns();
        p = chase(p, steps);
        const uint64_t end = now_ns();
        ns[r] = (double)(end - begin) / ((double)steps * 64);
    }
    sink = p;
    qsort(ns, rounds, sizeof *ns, by_value);
    const double median = rounds % 2 ? ns[rounds / 2] : (ns[rounds / 2 - 1] + ns[rounds / 2]) / 2;
    printf("%s %llu %.4f\n", mode, (unsigned long long)block_kb, median);
    free(visits);
    munmap(mapping, mapped);
    free(ns);
    return 0;
}
