#include "admin/request_heap.h"

#include <cstdint>
#include <sys/mman.h>

namespace admin {

namespace {

// Address room only: a page counts once it is touched.
constexpr size_t kRegion = size_t{1} << 30;
constexpr size_t kStep = 256 * 1024;        // room made at a time while pages fault alone
constexpr size_t kFaultAlone = 2 << 20;
constexpr size_t kAhead = 1 << 20;          // filled in one call past that

}  // namespace

bool RequestHeap::extend(size_t need) {
    if (!begin_) {
        if (reserved_) return false;   // none to be had: the C library's allocator takes over
        reserved_ = true;
        void* region = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED) return false;
        begin_ = static_cast<char*>(region);
        end_ = begin_ + kRegion;
        // The first capacity sits 8 bytes in, so the blocks fall on 16 bytes.
        next_ = untouched_ = limit_ = begin_ + kHeader;
    }
    if (static_cast<size_t>(end_ - next_) < need) return false;   // used up
    // Pages a request touches fault in one at a time; past the first
    // kFaultAlone bytes (the pages of most requests), the next kAhead bytes
    // are filled in one call (a list of thousands of entries).
    char* from = limit_ > next_ ? limit_ : next_;
    size_t step = static_cast<size_t>(from - begin_) < kFaultAlone ? kStep : kAhead;
    char* to = from + (need > step ? need : step);
    if (to > end_) to = end_;
    if (step == kAhead) {
        char* page = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(from) & ~uintptr_t{4095});
        madvise(page, static_cast<size_t>(to - page), MADV_POPULATE_WRITE);   // a mere hint where unknown
    }
    limit_ = to;
    return true;
}

}  // namespace admin
