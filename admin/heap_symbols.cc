// webadmin's malloc and its kin: small blocks from RequestHeap, larger ones
// from the C library's allocator (its __libc_ entry points), which keeps
// its own blocks apart. Other libraries and the C library itself reach
// both through these names. A thread is rare here (a handler plug-in may
// start one): while the process has more than one, every call takes a lock.
#include "admin/request_heap.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <sys/single_threaded.h>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

admin::RequestHeap heap;
std::atomic_flag busy = ATOMIC_FLAG_INIT;

class Guard {
public:
    Guard() : locked_(!__libc_single_threaded) {
        if (locked_)
            while (busy.test_and_set(std::memory_order_acquire)) {
            }
    }
    ~Guard() {
        if (locked_) busy.clear(std::memory_order_release);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    bool locked_;
};

}  // namespace

extern "C" {

void* malloc(size_t size) {
    if (size <= admin::RequestHeap::kLargest) {
        Guard g;
        if (void* block = heap.allocate(size)) return block;
    }
    return __libc_malloc(size);
}

void free(void* block) {
    if (heap.owns(block)) {
        Guard g;
        heap.release(block);
        return;
    }
    __libc_free(block);
}

void* calloc(size_t count, size_t size) {
    size_t total;
    if (!__builtin_mul_overflow(count, size, &total) && total <= admin::RequestHeap::kLargest) {
        Guard g;
        bool fresh = false;
        if (void* block = heap.allocate(total, &fresh)) {
            if (!fresh) std::memset(block, 0, total);
            return block;
        }
    }
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    if (!heap.owns(block)) return __libc_realloc(block, size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    size_t capacity;
    {
        Guard g;
        if (size <= admin::RequestHeap::kLargest && heap.grow_in_place(block, size)) return block;
        capacity = admin::RequestHeap::capacity_of(block);
    }
    void* grown = malloc(size);
    if (!grown) return nullptr;
    std::memcpy(grown, block, size < capacity ? size : capacity);
    free(block);
    return grown;
}

void* reallocarray(void* block, size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

size_t malloc_usable_size(void* block) {
    if (!block) return 0;
    if (heap.owns(block)) return admin::RequestHeap::capacity_of(block);
    using Fn = size_t (*)(void*);
    static Fn library = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "malloc_usable_size"));
    return library ? library(block) : 0;
}

}  // extern "C"
