#include "admin/request_heap.h"

#include <sys/mman.h>

namespace admin {

namespace {

// Address room only: a page counts once it is touched.
constexpr size_t kRegion = size_t{1} << 30;

}  // namespace

bool RequestHeap::reserve() {
    if (reserved_) return false;   // used up (or none to be had): the C library's allocator takes over
    reserved_ = true;
    void* region = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) return false;
    begin_ = static_cast<char*>(region);
    end_ = begin_ + kRegion;
    // The first capacity sits 8 bytes in, so the blocks fall on 16 bytes.
    next_ = untouched_ = begin_ + kHeader;
    return true;
}

}  // namespace admin
