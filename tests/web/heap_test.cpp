// The modules' heap (src/web/heap.cpp) as WebAssembly under node's WASI, in a module whose memory
// may grow to 16 MiB. Prints every failing row with what was expected and what came; exit code
// 1 when any row fails.
//   heap_test -> "heap: N rows, 0 failed"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMaxMemory = 16u << 20;  // the module's --max-memory
constexpr std::size_t kMiB = 1u << 20;

int checked = 0;
int failed = 0;

void check(bool ok, const char* row, const char* expected, long long got) {
    ++checked;
    if (ok) return;
    ++failed;
    std::printf("FAIL %s: expected %s, got %lld\n", row, expected, got);
}

bool aligned(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t) == 0;
}

// Where every block a request returns is written, so that the compiler can neither drop the
// request nor take it as met.
void* volatile lastBlock = nullptr;

// Whether a request that must be refused for want of memory was; a block that came is freed.
bool refused(void* (*request)()) {
    lastBlock = request();
    if (lastBlock == nullptr) return true;
    std::free(lastBlock);
    return false;
}

// A block the test holds, filled with a byte of its own so that any overlap shows.
struct Block {
    unsigned char* at;
    std::size_t size;
    unsigned char fill;
};

bool intact(const Block& b) {
    for (std::size_t k = 0; k < b.size; ++k) {
        if (b.at[k] != b.fill) return false;
    }
    return true;
}

// A small generator of its own, so that every run makes the same requests.
std::uint32_t next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Random requests of the sizes a page makes (a few bytes to a pasted 300 KB), 20,000 of them,
// up to 40 blocks held at once: every block aligned, its bytes kept until it is freed, and
// realloc keeping what the block held.
void randomRequests() {
    std::uint32_t state = 2463534242u;
    std::vector<Block> held;
    held.reserve(64);
    int wrong = 0;
    int misaligned = 0;
    int refused = 0;
    for (int request = 0; request < 20000; ++request) {
        const std::uint32_t r = next(state);
        const std::size_t size = r % 8 == 0 ? next(state) % (300 * 1024) : next(state) % 600;
        const std::size_t which = held.empty() ? 0 : next(state) % held.size();
        if (held.size() < 40 && (held.empty() || r % 3 != 0)) {
            Block b{static_cast<unsigned char*>(std::malloc(size)), size,
                    static_cast<unsigned char>(request)};
            if (b.at == nullptr) {
                ++refused;
                continue;
            }
            misaligned += aligned(b.at) ? 0 : 1;
            std::memset(b.at, b.fill, b.size);
            held.push_back(b);
        } else if (r % 3 == 0 && r % 2 == 0) {
            Block& b = held[which];
            wrong += intact(b) ? 0 : 1;
            auto* grown = static_cast<unsigned char*>(std::realloc(b.at, size));
            if (grown == nullptr) {
                ++refused;
                continue;
            }
            misaligned += aligned(grown) ? 0 : 1;
            const Block kept{grown, size < b.size ? size : b.size, b.fill};
            wrong += intact(kept) ? 0 : 1;
            b = {grown, size, b.fill};
            std::memset(b.at, b.fill, b.size);
        } else {
            wrong += intact(held[which]) ? 0 : 1;
            std::free(held[which].at);
            held[which] = held.back();
            held.pop_back();
        }
    }
    for (const Block& b : held) {
        wrong += intact(b) ? 0 : 1;
        std::free(b.at);
    }
    check(wrong == 0, "random requests: blocks whose bytes changed", "0", wrong);
    check(misaligned == 0, "random requests: blocks not aligned to max_align_t", "0", misaligned);
    check(refused == 0, "random requests: refused", "0", refused);
}

// The memory runs out: each request that cannot be met is refused (a null pointer) and the blocks
// held keep their bytes; once they are freed, their memory comes back as one block.
void memoryRunsOut() {
    const struct {
        const char* row;
        void* (*request)();
    } tooLarge[] = {
        {"malloc(16 MiB) in 16 MiB of memory", [] { return std::malloc(kMaxMemory); }},
        {"malloc(SIZE_MAX)", [] { return std::malloc(SIZE_MAX); }},
        {"calloc(SIZE_MAX / 2, 3): the product overflows",
         [] { return std::calloc(SIZE_MAX / 2, 3); }},
    };
    for (const auto& r : tooLarge) check(refused(r.request), r.row, "nullptr", 1);

    // Not on the heap itself, which would split the memory the last row asks for in one piece.
    Block held[16];
    std::size_t count = 0;
    while (count < 16) {
        auto* at = static_cast<unsigned char*>(std::malloc(kMiB));
        if (at == nullptr) break;
        held[count] = {at, kMiB, static_cast<unsigned char>(count + 1)};
        std::memset(at, held[count].fill, kMiB);
        ++count;
    }
    check(count >= 13 && count < 16, "1 MiB blocks until the memory is full", "13 to 15",
          static_cast<long long>(count));

    lastBlock = std::realloc(held[0].at, 4 * kMiB);
    if (lastBlock != nullptr) held[0] = {static_cast<unsigned char*>(lastBlock), 0, 0};
    check(lastBlock == nullptr, "realloc of a held block past the memory", "nullptr",
          lastBlock != nullptr);
    int wrong = 0;
    for (std::size_t k = 0; k < count; ++k) wrong += intact(held[k]) ? 0 : 1;
    check(wrong == 0, "held blocks changed by the refused requests", "0", wrong);

    for (std::size_t k = 0; k < count; ++k) std::free(held[k].at);
    void* whole = std::malloc(count * kMiB);
    check(whole != nullptr, "one block the size of all the freed ones", "a block",
          whole != nullptr);
    std::free(whole);
}

void edges() {
    void* a = std::malloc(0);
    void* b = std::malloc(0);
    check(a != nullptr && b != nullptr && a != b, "malloc(0) twice", "two distinct blocks", a == b);
    std::free(a);
    std::free(b);
    std::free(nullptr);

    auto* zeroed = static_cast<unsigned char*>(std::calloc(1000, 3));
    int nonzero = 0;
    for (int k = 0; zeroed != nullptr && k < 3000; ++k) nonzero += zeroed[k] != 0;
    check(zeroed != nullptr && nonzero == 0, "calloc(1000, 3) after freed blocks",
          "3000 zero bytes", nonzero);
    std::free(zeroed);

    auto* grown = static_cast<unsigned char*>(std::realloc(nullptr, 10));
    check(grown != nullptr, "realloc(nullptr, 10)", "a block", grown != nullptr);
    std::memcpy(grown, "0123456789", 10);
    auto* same = static_cast<unsigned char*>(std::realloc(grown, 5));
    check(same == grown && std::memcmp(same, "01234", 5) == 0, "realloc to a smaller size",
          "the same block", same == grown);
    std::free(same);

    void* p = nullptr;
    check(posix_memalign(&p, 16, 100) == 0 && p != nullptr && aligned(p), "posix_memalign(16, 100)",
          "0 and an aligned block", p != nullptr);
    std::free(p);
    const int refused = posix_memalign(&p, 64, 100);
    check(refused == EINVAL, "posix_memalign(64, 100): stricter than max_align_t", "EINVAL",
          refused);
}

}  // namespace

int main() {
    randomRequests();
    edges();
    memoryRunsOut();
    std::printf("heap: %d rows, %d failed\n", checked, failed);
    return failed == 0 ? 0 : 1;
}
