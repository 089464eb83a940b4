// webadmin's small-block heap: classes, reuse, the last block handed out,
// zeroed blocks, and a long random run that checks no block overlaps
// another.
#include "admin/request_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

using admin::RequestHeap;

TEST(RequestHeap, ClassesOf16BytesHoldTheirSizes) {
    // Sizes sit on both sides of the class edges: 8 must give capacity 8, while 9 gives 24 and 25
    // gives 40.
    for (size_t size : {size_t{0}, size_t{1}, size_t{8}, size_t{9}, size_t{24}, size_t{25}, size_t{500}, RequestHeap::kLargest}) {
        size_t capacity = RequestHeap::class_capacity(size);
        EXPECT_GE(capacity, size) << size;
        EXPECT_LT(capacity, size + 16 + (size < 8 ? 8 : 0)) << size;
        // Capacities run 8, 24, 40 and so on, each 8 short of a multiple of 16.
        EXPECT_EQ((capacity + 8) % 16, 0u) << size;
        // Asking for a class's full capacity must stay in that class, not spill into the next.
        EXPECT_EQ(RequestHeap::class_capacity(capacity), capacity) << size;
    }
}

TEST(RequestHeap, BlocksAreAlignedOwnedAndReused) {
    RequestHeap heap;
    void* a = heap.allocate(40);
    void* b = heap.allocate(40);
    void* c = heap.allocate(500);
    for (void* p : {a, b, c}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_TRUE(heap.owns(p));
    }
    int outside = 0;
    EXPECT_FALSE(heap.owns(&outside));
    EXPECT_FALSE(heap.owns(nullptr));
    // b and c were handed out after a, so a goes to its class instead of back to the region.
    heap.release(a);
    EXPECT_NE(heap.allocate(200), a);   // another class
    EXPECT_EQ(heap.allocate(33), a);    // 33 and 40 share a class
}

TEST(RequestHeap, TheLastBlockGoesBackAndGrowsInPlace) {
    RequestHeap heap;
    heap.allocate(16);
    void* last = heap.allocate(100);
    // Only a return to the region explains the next result: 100 and 300 belong to different
    // classes, so class reuse could not give the same address.
    heap.release(last);
    EXPECT_EQ(heap.allocate(300), last);   // the region's end came back
    EXPECT_TRUE(heap.grow_in_place(last, 900));
    EXPECT_GE(RequestHeap::capacity_of(last), 900u);
    void* next = heap.allocate(10);
    // The growth must also move the region's end, or this block would land inside the grown one.
    EXPECT_GE(static_cast<char*>(next), static_cast<char*>(last) + 900);
    EXPECT_FALSE(heap.grow_in_place(last, 1000));   // no longer the last
    EXPECT_TRUE(heap.grow_in_place(last, 100));     // holds it already
}

TEST(RequestHeap, OnlyUntouchedBlocksAreSaidToBeZero) {
    RequestHeap heap;
    bool fresh = false;
    auto* p = static_cast<unsigned char*>(heap.allocate(64, &fresh));
    EXPECT_TRUE(fresh);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 0xff, 64);
    heap.release(p);   // the last block: back to the region
    // The address comes from the region again but still holds 0xff, so fresh must be false.
    EXPECT_EQ(heap.allocate(64, &fresh), p);
    EXPECT_FALSE(fresh);
    void* q = heap.allocate(64, &fresh);
    EXPECT_TRUE(fresh);
    heap.release(p);   // not the last: to its class
    EXPECT_EQ(heap.allocate(64, &fresh), p);
    EXPECT_FALSE(fresh);
    EXPECT_NE(q, p);
}

// Random allocations, growths and releases, each block filled with its own
// byte: a block that overlapped another would show the other's byte.
TEST(RequestHeap, ARandomRunNeverHandsOutOverlappingBlocks) {
    RequestHeap heap;
    // The fixed seed makes a failing step number repeatable.
    std::mt19937 random(20261218);
    // Start address to the size asked for and the fill byte.
    std::map<unsigned char*, std::pair<size_t, unsigned char>> live;
    auto holds = [](const unsigned char* p, size_t size, unsigned char byte) {
        for (size_t i = 0; i < size; ++i)
            if (p[i] != byte) return false;
        return true;
    };
    for (int step = 0; step < 30000; ++step) {
        int what = static_cast<int>(random() % 10);
        size_t size = random() % (RequestHeap::kLargest + 1);
        auto byte = static_cast<unsigned char>(random());
        // About half the steps allocate, three in ten release and two in ten try to grow.
        if (what < 5 || live.empty()) {
            bool fresh = false;
            auto* p = static_cast<unsigned char*>(heap.allocate(size, &fresh));
            ASSERT_NE(p, nullptr);
            if (fresh) {
                ASSERT_TRUE(holds(p, size, 0)) << "step " << step;
            }
            ASSERT_EQ(live.count(p), 0u);
            std::memset(p, byte, size);
            live[p] = {size, byte};
            continue;
        }
        auto it = std::next(live.begin(), static_cast<long>(random() % live.size()));
        // A copy, not a reference: p and held are still used after the entry is erased or the
        // block grown.
        auto [p, held] = *it;
        ASSERT_TRUE(holds(p, held.first, held.second)) << "step " << step;
        if (what < 8) {
            live.erase(it);
            heap.release(p);
        } else if (heap.grow_in_place(p, size)) {
            // Growth also succeeds for a smaller size, so only the shorter length is compared: 300
            // bytes "grown" to 100 checks 100. A refused growth keeps the entry, and later checks
            // expect the old bytes.
            ASSERT_TRUE(holds(p, std::min(size, held.first), held.second)) << "step " << step;
            std::memset(p, byte, size);
            it->second = {size, byte};
        }
    }
    // Catches damage to blocks the random picks never came back to.
    for (auto& [p, held] : live) ASSERT_TRUE(holds(p, held.first, held.second));
}

}  // namespace
