// The modules' heap, in place of the C library's (dlmalloc, 10 KB of the page's 25 KB module).
// The page's module holds a few blocks at a time (the text area, a typed text and what the core
// decides of it), so a first-fit list of free blocks in address order, each merged with its free
// neighbours when it is freed, over memory grown as needed, is all the allocator it needs. A
// request that cannot be met gets a null pointer; errno is left alone, as nothing reads it.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" unsigned char __heap_base;

namespace {

// A block's header, and the unit of every size: blocks are whole multiples of it, so each
// block's memory is aligned to max_align_t.
struct alignas(alignof(std::max_align_t)) Header {
    Header* next;       // a free block: the next free block in address order, cyclic
    std::size_t units;  // the block's size in headers, its own included
};

constexpr std::size_t kUnit = sizeof(Header);
constexpr std::size_t kPage = 65536;

// The list's fixed start, a block of no size, and where the last search ended.
Header origin{&origin, 0};
Header* rover = &origin;

// Units for a request of n bytes, with the header; 0 if n is too large to have any.
std::size_t unitsFor(std::size_t n) {
    if (n > SIZE_MAX - 2 * kUnit) return 0;
    return (n + kUnit - 1) / kUnit + 1;
}

// Puts a block back on the list in its place by address, merged with the free block before it
// and the one after it where they touch it, so that freed memory comes back in one piece.
void release(Header* block) {
    Header* p = rover;
    // The free block after which this one goes, by address.
    while (!(block > p && block < p->next)) {
        if (p >= p->next && (block > p || block < p->next)) break;
        p = p->next;
    }
    if (block + block->units == p->next) {
        block->units += p->next->units;
        block->next = p->next->next;
    } else {
        block->next = p->next;
    }
    if (p + p->units == block) {
        p->units += block->units;
        p->next = block->next;
    } else {
        p->next = block;
    }
    rover = p;
}

// Adds memory of at least the given units to the free list: at first what lies past the data
// and the stack, then memory grown for it. False if the memory cannot grow.
bool addMemory(std::size_t units) {
    static bool started = false;
    if (!started) {
        started = true;
        const std::uintptr_t start =
            (reinterpret_cast<std::uintptr_t>(&__heap_base) + kUnit - 1) / kUnit * kUnit;
        const std::uintptr_t end = __builtin_wasm_memory_size(0) * kPage;
        if (end - start >= 2 * kUnit) {
            auto* block = reinterpret_cast<Header*>(start);
            block->units = (end - start) / kUnit;
            release(block);
            if (block->units >= units) return true;
        }
    }
    if (units > SIZE_MAX / kUnit - kPage) return false;
    const std::size_t pages = (units * kUnit + kPage - 1) / kPage;
    const std::size_t old = __builtin_wasm_memory_grow(0, pages);
    if (old == SIZE_MAX) return false;
    auto* block = reinterpret_cast<Header*>(old * kPage);
    block->units = pages * kPage / kUnit;
    release(block);
    return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    const std::size_t units = unitsFor(size);
    if (units == 0) return nullptr;
    for (Header *prev = rover, *p = prev->next;; prev = p, p = p->next) {
        if (p->units >= units) {
            if (p->units == units) {
                prev->next = p->next;
            } else {
                p->units -= units;
                p += p->units;
                p->units = units;
            }
            rover = prev;
            return p + 1;
        }
        if (p == rover) {
            if (!addMemory(units)) return nullptr;
            p = rover;
        }
    }
}

void free(void* memory) {
    if (memory != nullptr) release(static_cast<Header*>(memory) - 1);
}

void* calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* memory = malloc(count * size);
    if (memory != nullptr) std::memset(memory, 0, count * size);
    return memory;
}

void* realloc(void* memory, std::size_t size) {
    if (memory == nullptr) return malloc(size);
    Header* block = static_cast<Header*>(memory) - 1;
    const std::size_t units = unitsFor(size);
    if (units != 0 && units <= block->units) return memory;
    void* grown = malloc(size);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, memory, (block->units - 1) * kUnit);
    free(memory);
    return grown;
}

}  // extern "C"

// libc++'s aligned operator new refers to these. Nothing in the modules asks for more than
// max_align_t, which every block has; a stricter alignment is refused.
extern "C" int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    if (alignment > kUnit) return EINVAL;
    *memory = malloc(size);
    return *memory == nullptr ? ENOMEM : 0;
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return alignment > kUnit ? nullptr : malloc(size);
}

// The C library's own callers (its exit handlers, in a command module) reach the heap by these
// names; without them the linker would bring in the library's allocator beside this one.
extern "C" void* __libc_malloc(std::size_t size) {
    return malloc(size);
}

extern "C" void* __libc_calloc(std::size_t count, std::size_t size) {
    return calloc(count, size);
}

extern "C" void __libc_free(void* memory) {
    free(memory);
}
