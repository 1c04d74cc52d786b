// The string list over the simulated heap.
#include "sysprobe/string_list.h"

#include "sim_test.h"

namespace {

// Texts the tests own, never on the simulated heap: the list must not free them.
char kFirst[] = "first";
char kSecond[] = "second";
char kThird[] = "third";

class StringListTest : public SimTest {};

TEST_F(StringListTest, ANewListIsEmptyAndClearingItDoesNothing) {
    StringList list;
    EXPECT_EQ(list.Count(), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(sim::CountCalls("HeapAlloc") + sim::CountCalls("HeapFree"), 0);
}

TEST_F(StringListTest, AllocateMakesAnIndexArrayAndOneCellAnElement) {
    {
        StringList list;
        list.Allocate(3);
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(sim::CallSequence({"HeapAlloc"}),
                  (std::vector<std::string>{"HeapAlloc " + std::to_string(3 * sizeof(char **)),
                                            "HeapAlloc " + std::to_string(sizeof(char *)),
                                            "HeapAlloc " + std::to_string(sizeof(char *)),
                                            "HeapAlloc " + std::to_string(sizeof(char *))}));
        EXPECT_NE(&list.At(0), &list.At(1));
        EXPECT_NE(&list.At(1), &list.At(2));
        list.At(2) = kThird;
        EXPECT_EQ(list.At(2), kThird);
        list.Allocate(1); // clears first
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(sim::LiveHeapBlocks(), 2);
        list.Allocate(0);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(sim::LiveHeapBlocks(), 0);
    }
    EXPECT_EQ(sim::HeapFrees(), sim::HeapAllocations());
}

TEST_F(StringListTest, ResizeKeepsTheCellsOfTheElementsThatStay) {
    struct {
        int from, to;
    } cases[] = {{3, 5}, {3, 2}, {3, 1}, {1, 3}, {0, 2}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        StringList list;
        list.Allocate(c.from);
        char *texts[] = {kFirst, kSecond, kThird};
        std::vector<char **> cells;
        for (int i = 0; i < c.from; ++i) {
            list.At(i) = texts[i];
            cells.push_back(&list.At(i));
        }
        list.Resize(c.to);
        ASSERT_EQ(list.Count(), c.to);
        for (int i = 0; i < std::min(c.from, c.to); ++i) {
            EXPECT_EQ(&list.At(i), cells[i]) << "a cell does not move";
            EXPECT_EQ(list.At(i), texts[i]);
        }
        // The index array and one cell an element: nothing more, nothing less.
        EXPECT_EQ(sim::LiveHeapBlocks(), 1 + c.to);
        list.Clear();
        EXPECT_EQ(sim::LiveHeapBlocks(), 0);
    }
}

TEST_F(StringListTest, ResizeToTheSameCountDoesNothingAndToZeroClears) {
    StringList list;
    list.Allocate(2);
    int calls = static_cast<int>(sim::Calls().size());
    list.Resize(2);
    EXPECT_EQ(static_cast<int>(sim::Calls().size()), calls);
    list.Resize(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(sim::LiveHeapBlocks(), 0);
    EXPECT_EQ(sim::CountCalls("HeapAlloc"), 3) << "Resize(0) allocates nothing";
}

TEST_F(StringListTest, ACountWhoseIndexArrayCouldNotExistIsRefused) {
    // The largest block of a 32-bit process is 2^31 - 1 bytes.
    const int largest = static_cast<int>(0x7FFFFFFF / sizeof(char **));
    for (int n : {largest + 1, 0x40000000, 0x7FFFFFFF}) {
        SCOPED_TRACE(n);
        StringList list;
        list.Allocate(2);
        list.At(0) = kFirst;
        int allocations = sim::HeapAllocations();
        list.Resize(n);
        EXPECT_EQ(list.Count(), 2) << "the list stays as it was";
        EXPECT_EQ(list.At(0), kFirst);
        EXPECT_EQ(sim::HeapAllocations(), allocations);
        list.Allocate(n);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(sim::HeapAllocations(), allocations) << "nothing is asked of the heap";
    }
}

TEST_F(StringListTest, AFailedAllocationEndsTheListWhereItHappened) {
    struct {
        const char *name;
        int from;      // elements before the operation (-1: none made)
        int failAfter; // allocations of the operation before the failing one
        int to;        // Allocate (from -1) or Resize to this many
        int expected;
    } cases[] = {
        {"Allocate without an index array", -1, 0, 3, 0},
        {"Allocate without its second cell", -1, 2, 3, 1},
        {"Allocate without its first cell", -1, 1, 3, 0},
        {"growing without an index array", 2, 0, 4, 2},
        {"growing without the last cell", 2, 2, 4, 3},
        {"shrinking without an index array", 3, 0, 1, 1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        StringList list;
        if (c.from >= 0) {
            list.Allocate(c.from);
        }
        sim::FailHeapAllocationAfter(c.failAfter);
        if (c.from >= 0) {
            list.Resize(c.to);
        } else {
            list.Allocate(c.to);
        }
        EXPECT_EQ(list.Count(), c.expected);
        EXPECT_EQ(sim::LiveHeapBlocks(), c.expected == 0 ? 0 : 1 + c.expected);
        for (int i = 0; i < list.Count(); ++i) {
            list.At(i) = kFirst; // every cell that counts is there to write
        }
        list.Clear();
        EXPECT_EQ(sim::LiveHeapBlocks(), 0);
    }
}

} // namespace
