// The title keys and the string list over the simulated registry and heap.
#include "sysprobe/title_keys.h"

#include "sim_test.h"

namespace {

const char kTitleKeys[] = "Software\\Lu Vareno";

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

class ListTitleKeysTest : public SimTest {
  protected:
    // The names in the list, whose texts it then frees as the report does.
    std::vector<std::string> Take(StringList &list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) {
            names.push_back(list.At(i));
            HeapFree(GetProcessHeap(), 0, list.At(i));
        }
        list.Clear();
        return names;
    }
    void MakeKeys(const std::vector<std::string> &names) {
        sim::CreateRegKey(HKEY_CURRENT_USER, kTitleKeys);
        for (const std::string &name : names) {
            sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kTitleKeys) + "\\" + name);
        }
    }
};

TEST_F(ListTitleKeysTest, NoKeyOrNoSubkeysIsFalseWithAnEmptyList) {
    struct {
        const char *name;
        void (*machine)();
    } cases[] = {
        {"no key", [] {}},
        {"no subkeys", [] { sim::CreateRegKey(HKEY_CURRENT_USER, kTitleKeys); }},
        {"the key is closed to the user",
         [] {
             sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kTitleKeys) + "\\Orbe");
             sim::FailCall("RegOpenKeyExA", sim::KeyName(HKEY_CURRENT_USER, kTitleKeys),
                           ERROR_ACCESS_DENIED);
         }},
        {"the key cannot be asked",
         [] {
             sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kTitleKeys) + "\\Orbe");
             sim::FailCall("RegQueryInfoKeyA", sim::KeyName(HKEY_CURRENT_USER, kTitleKeys),
                           ERROR_ACCESS_DENIED);
         }},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        c.machine();
        StringList list;
        EXPECT_FALSE(ListTitleKeys(list));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(sim::CountCalls("RegEnumKeyExA"), 0);
        EXPECT_EQ(sim::CountCalls("HeapAlloc"), 0);
        EXPECT_EQ(sim::OpenRegKeys(), 0);
    }
}

TEST_F(ListTitleKeysTest, TheNamesComeInEnumerationOrderEachInABufferForTheWorstCase) {
    sim::EnumerateRegKeysInCreationOrder(true);
    MakeKeys({"Zeta", "alpha",
              "Orbe D\xE9"
              "butant"});
    StringList list;
    EXPECT_TRUE(ListTitleKeys(list));
    EXPECT_EQ(sim::CallSequence({"RegOpenKeyExA"}),
              std::vector<std::string>{"RegOpenKeyExA HKCU\\Software\\Lu Vareno 0x9"});
    // The longest name is 13 units: three texts of 13 x 3 + 1 bytes, each read with that length.
    int texts = 0;
    std::vector<std::string> reads;
    for (const sim::Call &call : sim::Calls()) {
        if (call.name == "HeapAlloc" && call.numbers == std::vector<DWORD>{40}) {
            ++texts;
        }
        if (call.name == "RegEnumKeyExA") {
            ASSERT_EQ(call.numbers.size(), 1u) << "index " << call.second;
            reads.push_back(call.second + " " + std::to_string(call.numbers[0]));
        }
    }
    EXPECT_EQ(texts, 3);
    EXPECT_EQ(reads, (std::vector<std::string>{"0 40", "1 40", "2 40"}));
    EXPECT_EQ(Take(list), (std::vector<std::string>{"Zeta", "alpha",
                                                    "Orbe D\xE9"
                                                    "butant"}));
}

TEST_F(ListTitleKeysTest, ANameOfExactlyTheLongestLengthFits) {
    MakeKeys({"ab", "abcdefghij"});
    StringList list;
    EXPECT_TRUE(ListTitleKeys(list));
    EXPECT_EQ(Take(list), (std::vector<std::string>{"ab", "abcdefghij"}));
}

TEST_F(ListTitleKeysTest, AFailingEnumerationKeepsTheNamesReadBeforeIt) {
    struct {
        DWORD failAt;
        LONG error;
        std::vector<std::string> expected;
    } cases[] = {
        {0, ERROR_NO_MORE_ITEMS, {}},
        {2, ERROR_NO_MORE_ITEMS, {"Alpha", "Beta"}},
        {3, ERROR_ACCESS_DENIED, {"Alpha", "Beta", "Gamma"}},
        {4, ERROR_NO_MORE_ITEMS, {"Alpha", "Beta", "Gamma", "Omega"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failAt);
        sim::Reset();
        MakeKeys({"Alpha", "Beta", "Gamma", "Omega"});
        sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kTitleKeys), c.error,
                      std::to_string(c.failAt));
        StringList list;
        EXPECT_TRUE(ListTitleKeys(list));
        EXPECT_EQ(sim::CountCalls("RegEnumKeyExA"),
                  static_cast<int>(std::min<DWORD>(c.failAt + 1, 4)));
        EXPECT_EQ(Take(list), c.expected);
        EXPECT_EQ(sim::LiveHeapBlocks(), 0) << "every text of an unread entry is freed";
        EXPECT_EQ(sim::OpenRegKeys(), 0);
    }
}

TEST_F(ListTitleKeysTest, ANameThatBeginsWithAZeroByteIsKeptWithTheOthers) {
    // A counted name: the registry holds it whole, the ANSI text of it is empty.
    MakeKeys({"Alpha", std::string("\0Zero", 5), "Beta"});
    StringList list;
    EXPECT_TRUE(ListTitleKeys(list));
    EXPECT_EQ(Take(list), (std::vector<std::string>{"", "Alpha", "Beta"}));
}

TEST_F(ListTitleKeysTest, NamesLongerInBytesThanInUnitsAreAllRead) {
    // The longest name counts fewer UTF-16 units than it takes bytes in the code page.
    struct {
        const char *name;
        UINT codePage;
        std::string wide; // the longest name
    } cases[] = {
        {"Kanji under 932", 932, "Nihongo \x93\xFA\x96\x7B\x8C\xEA"},
        {"accents under UTF-8", 65001,
         "Orbe D\xC3\xA9"
         "butant avanc\xC3\xA9"},
        {"a letter beyond the BMP under UTF-8", 65001, "Clef \xF0\x9D\x84\x9E"},
        {"255 Kanji under 932", 932,
         [] {
             std::string name;
             for (int i = 0; i < 255; ++i) {
                 name += "\x93\xFA";
             }
             return name;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::SetAnsiCodePage(c.codePage);
        MakeKeys({"Alpha", c.wide, "Zeta"});
        StringList list;
        EXPECT_TRUE(ListTitleKeys(list));
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(Take(list), sim::RegSubkeys(HKEY_CURRENT_USER, kTitleKeys));
    }
}

// A longer name put in place of one between the count and the enumeration, as another
// program may: the first HeapAlloc comes after the count.
void RenameBetaOnFirstAllocation(const sim::Call &call) {
    static bool done = false;
    if (call.name == "RegQueryInfoKeyA") {
        done = false;
    } else if (call.name == "HeapAlloc" && !done) {
        done = true;
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lu Vareno\\Beta");
        sim::CreateRegKey(HKEY_CURRENT_USER, "Software\\Lu Vareno\\Beta " + std::string(200, 'x'));
    }
}

TEST_F(ListTitleKeysTest, ANameThatDoesNotFitIsReadAgainInALargerBuffer) {
    MakeKeys({"Alpha", "Beta", "Gamma"});
    sim::OnCall(RenameBetaOnFirstAllocation);
    StringList list;
    EXPECT_TRUE(ListTitleKeys(list));
    EXPECT_EQ(sim::CallSequence({"RegEnumKeyExA"}),
              (std::vector<std::string>{"RegEnumKeyExA 0 16", "RegEnumKeyExA 1 16",
                                        "RegEnumKeyExA 1 766", "RegEnumKeyExA 2 16"}));
    EXPECT_EQ(Take(list),
              (std::vector<std::string>{"Alpha", "Beta " + std::string(200, 'x'), "Gamma"}));
}

TEST_F(ListTitleKeysTest, ANameThatCannotBeReadIsSkipped) {
    struct {
        const char *name;
        void (*machine)();
        std::vector<std::string> expected;
    } cases[] = {
        {"the second name never fits",
         [] {
             sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kTitleKeys),
                           ERROR_MORE_DATA, "1");
         },
         {"Alpha", "Gamma", "Omega"}},
        {"the first name never fits",
         [] {
             sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kTitleKeys),
                           ERROR_MORE_DATA, "0");
         },
         {"Beta", "Gamma", "Omega"}},
        {"no larger buffer to be had",
         [] {
             sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kTitleKeys),
                           ERROR_MORE_DATA, "2");
             sim::FailHeapAllocationAfter(9); // the index array, four cells, four texts
         },
         {"Alpha", "Beta", "Omega"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        MakeKeys({"Alpha", "Beta", "Gamma", "Omega"});
        c.machine();
        StringList list;
        EXPECT_TRUE(ListTitleKeys(list));
        EXPECT_EQ(Take(list), c.expected);
        EXPECT_EQ(sim::LiveHeapBlocks(), 0);
    }
}

TEST_F(ListTitleKeysTest, TextsLeftInTheListAreNotFreedByIt) {
    MakeKeys({"Orbe"});
    StringList list;
    list.Allocate(1);
    list.At(0) = kFirst; // the caller's own; freeing it would be a fault
    EXPECT_TRUE(ListTitleKeys(list));
    EXPECT_EQ(Take(list), std::vector<std::string>{"Orbe"});
}

TEST_F(ListTitleKeysTest, AFailedAllocationEndsTheList) {
    // Allocations in order: the index array, three cells, three texts.
    struct {
        const char *name;
        int failAfter;
        std::vector<std::string> expected;
    } cases[] = {
        {"no index array", 0, {}},
        {"no second cell", 2, {"Alpha"}},
        {"no first text", 4, {}},
        {"no third text", 6, {"Alpha", "Beta"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        MakeKeys({"Alpha", "Beta", "Gamma"});
        sim::FailHeapAllocationAfter(c.failAfter);
        StringList list;
        EXPECT_TRUE(ListTitleKeys(list));
        EXPECT_EQ(Take(list), c.expected);
        EXPECT_EQ(sim::LiveHeapBlocks(), 0);
        EXPECT_EQ(sim::OpenRegKeys(), 0);
    }
}

} // namespace
