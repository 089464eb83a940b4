// webadmin's small blocks: a request is one short process that makes and
// drops thousands of small blocks, so those come from a region of their
// own in size classes of 16 bytes: a freed block waits in its class's list
// for the next block of that class, and the last block handed out goes
// back to the region at once. Larger blocks stay with the C library's
// allocator, which reuses their memory across sizes. Every block is aligned
// to 16 bytes and preceded by 8 bytes that hold its capacity (a block and
// its capacity take a multiple of 16 bytes, as the C library's do).
#pragma once

#include <cstddef>
#include <cstring>

namespace admin {

class RequestHeap {
public:
    static constexpr size_t kLargest = 1016;

    // size <= kLargest. Null when the region cannot be had or is used up.
    // *fresh (when given): the block's bytes are still zero.
    void* allocate(size_t size, bool* fresh = nullptr) {
        int index = class_of(size);
        if (FreeBlock* block = free_[index]) {
            free_[index] = block->next;
            if (fresh) *fresh = false;
            return block;
        }
        size_t capacity = capacity_of_class(index);
        if (static_cast<size_t>(limit_ - next_) < kHeader + capacity && !extend(kHeader + capacity)) return nullptr;
        if (fresh) *fresh = next_ + kHeader >= untouched_;
        return carve(capacity);
    }
    // Whether the block is one of this heap's.
    bool owns(const void* block) const { return block >= begin_ && block < end_; }
    // An owned block.
    void release(void* block) {
        size_t capacity = capacity_of(block);
        // The last block handed out goes back to the region.
        if (static_cast<char*>(block) + capacity == next_) {
            next_ = static_cast<char*>(block) - kHeader;
            return;
        }
        FreeBlock* f = static_cast<FreeBlock*>(block);
        int index = class_of(capacity);
        f->next = free_[index];
        free_[index] = f;
    }
    // An owned block made to hold size bytes (<= kLargest) where it is:
    // false when it cannot (only the last block handed out can grow).
    bool grow_in_place(void* block, size_t size) {
        size_t capacity = capacity_of(block);
        if (size <= capacity) return true;
        if (static_cast<char*>(block) + capacity != next_) return false;
        size_t wanted = capacity_of_class(class_of(size));
        if (static_cast<size_t>(limit_ - static_cast<char*>(block)) < wanted) return false;
        set_capacity(block, wanted);
        next_ = static_cast<char*>(block) + wanted;
        if (next_ > untouched_) untouched_ = next_;
        return true;
    }
    // What an owned block can hold (at least what was asked).
    static size_t capacity_of(const void* block) {
        size_t capacity;
        std::memcpy(&capacity, static_cast<const char*>(block) - kHeader, sizeof capacity);
        return capacity;
    }
    static size_t class_capacity(size_t size) { return capacity_of_class(class_of(size)); }

private:
    static constexpr size_t kHeader = 8;
    static constexpr int kClasses = 64;   // capacities 8, 24, 40, ... 1016

    struct FreeBlock {
        FreeBlock* next;
    };

    static int class_of(size_t size) { return size <= 8 ? 0 : static_cast<int>((size - 8 + 15) / 16); }
    static size_t capacity_of_class(int index) { return static_cast<size_t>(index) * 16 + 8; }
    static void set_capacity(void* block, size_t capacity) {
        std::memcpy(static_cast<char*>(block) - kHeader, &capacity, sizeof capacity);
    }

    // A new block of the capacity from the region, which has room for it.
    void* carve(size_t capacity) {
        char* block = next_ + kHeader;
        set_capacity(block, capacity);
        next_ += kHeader + capacity;
        if (next_ > untouched_) untouched_ = next_;
        return block;
    }
    // Makes room for need more bytes at next_: takes the region (once), and
    // once a request has used much of it, has the kernel fill the pages
    // ahead in one go rather than one fault a page. False when there is no
    // region or it is used up.
    bool extend(size_t need);

    FreeBlock* free_[kClasses] = {};
    char* begin_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    char* limit_ = nullptr;       // where the next extend is due (at most end_)
    char* untouched_ = nullptr;   // from here on the region was never handed out: its bytes are zero
    bool reserved_ = false;
};

}  // namespace admin
