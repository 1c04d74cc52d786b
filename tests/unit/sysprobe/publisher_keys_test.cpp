// The publisher's keys read over the simulated registry and heap.
#include "sysprobe/publisher_keys.h"

#include "sim_test.h"

namespace {

const char kPublisherKey[] = "Software\\Lu Vareno";
// A text the test owns, never on the simulated heap: the list must not free it.
char kFirst[] = "first";

class ListPublisherKeysTest : public SimTest {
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
        sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey);
        for (const std::string &name : names) {
            sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kPublisherKey) + "\\" + name);
        }
    }
};

TEST_F(ListPublisherKeysTest, NoKeyOrNoSubkeysIsFalseWithAnEmptyList) {
    struct {
        const char *name;
        void (*machine)();
    } cases[] = {
        {"no key", [] {}},
        {"no subkeys", [] { sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey); }},
        {"the key is closed to the user",
         [] {
             sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kPublisherKey) + "\\Orbe");
             sim::FailCall("RegOpenKeyExA", sim::KeyName(HKEY_CURRENT_USER, kPublisherKey),
                           ERROR_ACCESS_DENIED);
         }},
        {"the key cannot be asked",
         [] {
             sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kPublisherKey) + "\\Orbe");
             sim::FailCall("RegQueryInfoKeyA", sim::KeyName(HKEY_CURRENT_USER, kPublisherKey),
                           ERROR_ACCESS_DENIED);
         }},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        c.machine();
        StringList list;
        EXPECT_FALSE(ListPublisherKeys(list));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(sim::CountCalls("RegEnumKeyExA"), 0);
        EXPECT_EQ(sim::CountCalls("HeapAlloc"), 0);
        EXPECT_EQ(sim::OpenRegKeys(), 0);
    }
}

TEST_F(ListPublisherKeysTest, TheNamesComeInEnumerationOrderEachInABufferForTheWorstCase) {
    sim::EnumerateRegKeysInCreationOrder(true);
    MakeKeys({"Zeta", "alpha",
              "Orbe D\xE9"
              "butant"});
    StringList list;
    EXPECT_TRUE(ListPublisherKeys(list));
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

TEST_F(ListPublisherKeysTest, ANameOfExactlyTheLongestLengthFits) {
    MakeKeys({"ab", "abcdefghij"});
    StringList list;
    EXPECT_TRUE(ListPublisherKeys(list));
    EXPECT_EQ(Take(list), (std::vector<std::string>{"ab", "abcdefghij"}));
}

TEST_F(ListPublisherKeysTest, AFailingEnumerationKeepsTheNamesReadBeforeIt) {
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
        sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kPublisherKey), c.error,
                      std::to_string(c.failAt));
        StringList list;
        EXPECT_TRUE(ListPublisherKeys(list));
        EXPECT_EQ(sim::CountCalls("RegEnumKeyExA"),
                  static_cast<int>(std::min<DWORD>(c.failAt + 1, 4)));
        EXPECT_EQ(Take(list), c.expected);
        EXPECT_EQ(sim::LiveHeapBlocks(), 0) << "every text of an unread entry is freed";
        EXPECT_EQ(sim::OpenRegKeys(), 0);
    }
}

TEST_F(ListPublisherKeysTest, ANameThatBeginsWithAZeroByteIsKeptWithTheOthers) {
    // A counted name: the registry holds it whole, the ANSI text of it is empty.
    MakeKeys({"Alpha", std::string("\0Zero", 5), "Beta"});
    StringList list;
    EXPECT_TRUE(ListPublisherKeys(list));
    EXPECT_EQ(Take(list), (std::vector<std::string>{"", "Alpha", "Beta"}));
}

TEST_F(ListPublisherKeysTest, NamesLongerInBytesThanInUnitsAreAllRead) {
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
        EXPECT_TRUE(ListPublisherKeys(list));
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(Take(list), sim::RegSubkeys(HKEY_CURRENT_USER, kPublisherKey));
    }
}

// A longer name put in place of one between the count and the enumeration, as another
// program may: the first HeapAlloc comes after the count. The hook's context says whether it
// was put in place since the last count.
void RenameBetaOnFirstAllocation(void *context, const sim::Call &call) {
    bool &done = *static_cast<bool *>(context);
    if (call.name == "RegQueryInfoKeyA") {
        done = false;
    } else if (call.name == "HeapAlloc" && !done) {
        done = true;
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lu Vareno\\Beta");
        sim::CreateRegKey(HKEY_CURRENT_USER, "Software\\Lu Vareno\\Beta " + std::string(200, 'x'));
    }
}

TEST_F(ListPublisherKeysTest, ANameThatDoesNotFitIsReadAgainInALargerBuffer) {
    MakeKeys({"Alpha", "Beta", "Gamma"});
    bool done = false;
    sim::OnCall(RenameBetaOnFirstAllocation, &done);
    StringList list;
    EXPECT_TRUE(ListPublisherKeys(list));
    EXPECT_EQ(sim::CallSequence({"RegEnumKeyExA"}),
              (std::vector<std::string>{"RegEnumKeyExA 0 16", "RegEnumKeyExA 1 16",
                                        "RegEnumKeyExA 1 766", "RegEnumKeyExA 2 16"}));
    EXPECT_EQ(Take(list),
              (std::vector<std::string>{"Alpha", "Beta " + std::string(200, 'x'), "Gamma"}));
}

TEST_F(ListPublisherKeysTest, ANameThatCannotBeReadIsSkipped) {
    struct {
        const char *name;
        void (*machine)();
        std::vector<std::string> expected;
    } cases[] = {
        {"the second name never fits",
         [] {
             sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kPublisherKey),
                           ERROR_MORE_DATA, "1");
         },
         {"Alpha", "Gamma", "Omega"}},
        {"the first name never fits",
         [] {
             sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kPublisherKey),
                           ERROR_MORE_DATA, "0");
         },
         {"Beta", "Gamma", "Omega"}},
        {"no larger buffer to be had",
         [] {
             sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kPublisherKey),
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
        EXPECT_TRUE(ListPublisherKeys(list));
        EXPECT_EQ(Take(list), c.expected);
        EXPECT_EQ(sim::LiveHeapBlocks(), 0);
    }
}

TEST_F(ListPublisherKeysTest, TextsLeftInTheListAreNotFreedByIt) {
    MakeKeys({"Orbe"});
    StringList list;
    list.Allocate(1);
    list.At(0) = kFirst; // the caller's own; freeing it would be a fault
    EXPECT_TRUE(ListPublisherKeys(list));
    EXPECT_EQ(Take(list), std::vector<std::string>{"Orbe"});
}

TEST_F(ListPublisherKeysTest, AFailedAllocationEndsTheList) {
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
        EXPECT_TRUE(ListPublisherKeys(list));
        EXPECT_EQ(Take(list), c.expected);
        EXPECT_EQ(sim::LiveHeapBlocks(), 0);
        EXPECT_EQ(sim::OpenRegKeys(), 0);
    }
}

} // namespace
