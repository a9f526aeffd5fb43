// Far-heap allocator: malloc with a size header, counted against a budget.
#include "platform/heap.h"

#include <cstdlib>
#include <cstring>

namespace rova {
namespace {

// The header keeps the block size so that far_free can give the budget back.
struct alignas(std::max_align_t) BlockHeader {
    // The alignment pads the header so that the block behind it suits any ordinary type.
    std::size_t size;
};

// 0 means no limit. The counters hold the sizes asked for, without headers.
std::size_t g_limit = 0;
bool g_limit_read = false;
std::size_t g_in_use = 0;
std::size_t g_peak = 0;

void read_limit_once() {
    if (g_limit_read) return;
    g_limit_read = true;
    if (const char* v = std::getenv("ROVA_HEAP_LIMIT")) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(v, &end, 10);
        // Text without leading digits leaves the heap unlimited.
        if (end != v) g_limit = static_cast<std::size_t>(n);
    }
}

bool fits(std::size_t extra) {
    read_limit_once();
    // Subtracting avoids an overflowing sum. With a limit of 1000 and 900 in use, 100 more fits
    // and 101 does not. Usage can exceed a limit lowered later, hence the first test.
    return g_limit == 0 || (g_in_use <= g_limit && extra <= g_limit - g_in_use);
}

}  // namespace

void* far_alloc(std::size_t size) {
    if (!fits(size)) return nullptr;
    auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!h) return nullptr;
    h->size = size;
    g_in_use += size;
    if (g_in_use > g_peak) g_peak = g_in_use;
    // Callers get the address behind the header; far_realloc and far_free step back by one header.
    return h + 1;
}

void* far_calloc(std::size_t size) {
    void* p = far_alloc(size);
    if (p) std::memset(p, 0, size);
    return p;
}

void* far_realloc(void* block, std::size_t size) {
    if (!block) return far_alloc(size);
    auto* h = static_cast<BlockHeader*>(block) - 1;
    std::size_t old = h->size;
    // Only growth is checked, so shrinking works even over the limit. On failure the old block
    // stays valid and counted.
    if (size > old && !fits(size - old)) return nullptr;
    auto* n = static_cast<BlockHeader*>(std::realloc(h, sizeof(BlockHeader) + size));
    if (!n) return nullptr;
    n->size = size;
    g_in_use = g_in_use - old + size;
    if (g_in_use > g_peak) g_peak = g_in_use;
    return n + 1;
}

void far_free(void* block) {
    if (!block) return;
    auto* h = static_cast<BlockHeader*>(block) - 1;
    g_in_use -= h->size;
    std::free(h);
}

char* far_strdup(const char* text) {
    // The closing zero is counted too: "abc" takes 4 bytes.
    std::size_t n = std::strlen(text) + 1;
    auto* p = static_cast<char*>(far_alloc(n));
    if (p) std::memcpy(p, text, n);
    return p;
}

void heap_set_limit(std::size_t bytes) {
    // Keeps the environment variable from replacing this value later.
    g_limit_read = true;
    g_limit = bytes;
}

std::size_t heap_limit() {
    read_limit_once();
    return g_limit;
}

std::size_t heap_in_use() { return g_in_use; }
std::size_t heap_peak() { return g_peak; }

}  // namespace rova
