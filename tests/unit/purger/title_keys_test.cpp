// The title's registry keys: each deleted through the handle that checked it, keys swapped for
// links while the remover works, the 95 family's deletion of whole trees, the publisher's key.
#include "purger/paths.h"
#include "purger/what_stayed.h"

#include "purger_test.h"

#include <climits>
#include <functional>

namespace {

const std::string kTitle = kPublisherKey + "LuVareno1";
// Another program's own keys, where the links it makes lead: a leaf, which a deletion through
// a link would take, and beside it a key named as the title's.
const std::string kOther = "Software\\Autre";
const std::string kOwn = kOther + "\\Feuille";

class KeyTest : public PurgerTest {
  protected:
    static void NoWait(void *, DWORD, int) {}

    static int Remove(WhatStayed &stayed) { return RemoveTitle(0, NoWait, &stayed); }

    static void MakeOwn() {
        sim::SetRegString(HKEY_CURRENT_USER, kOwn, "Valeur", "garder");
        sim::CreateRegKey(HKEY_CURRENT_USER, kOther + "\\LuVareno1");
    }
    static void ExpectOwnIntact() {
        EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, kOwn));
        EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, kOther + "\\LuVareno1"));
        for (const std::string &key : sim::PathsGivenTo("NtDeleteKey")) {
            EXPECT_EQ(key.find("Autre"), std::string::npos) << key;
        }
    }
    static bool OnWindows() { return sim::CurrentPlatform() == sim::Platform::kWindows; }
};

bool SameKey(const std::string &a, const std::string &b) {
    return a.size() == b.size() && SameTextFoldingAscii(a.c_str(), b.c_str(), INT_MAX);
}

// Just before the remover's call of the given name on one key, another program of the user's
// deletes a key and puts a link to its own key in its place.
struct KeySwap {
    std::string call, at, key, target;
    bool done;
};

// The hook's context is the swap to make.
void SwapBeforeCall(void *context, const sim::Call &call) {
    KeySwap &swap = *static_cast<KeySwap *>(context);
    if (!swap.done && call.name == swap.call &&
        SameKey(call.path, sim::KeyName(HKEY_CURRENT_USER, swap.at))) {
        swap.done = true;
        sim::MakeRegLink(HKEY_CURRENT_USER, swap.key, HKEY_CURRENT_USER, swap.target);
    }
}

TEST_F(KeyTest, AKeySwappedForALinkAfterItsCheckTakesNothingElseWithIt) {
    const std::string sub = kTitle + "\\Sous";
    const std::string publisher = "Software\\Lu Vareno";
    struct {
        const char *name;
        std::string call, at, key;
        // What the box names, under Wine's answers and Windows' (empty: nothing stayed), and
        // why: the link itself when the walk meets it, else the key it keeps.
        std::string wine, windows;
        StayReason reason;
    } cases[] = {
        // Wine answers that a key already deleted is deleted, Windows that the handle's key is
        // gone, which is neither counted nor named: either way the title key, holding the link,
        // stays.
        {"subkey before its deletion", "NtDeleteKey", sub, sub, kTitle, kTitle, kKeyLeft},
        {"subkey before it is opened", "RegOpenKeyExA", sub, sub, sub, sub, kKeyLink},
        {"subkey before its subkeys are counted", "RegQueryInfoKeyA", sub, sub, kTitle, kTitle,
         kKeyLeft},
        // Another program deleted it: nothing of the title is left.
        {"title key before its deletion", "NtDeleteKey", kTitle, kTitle, "", "", kKeyLeft},
        // Nothing is opened through the link now in the publisher key's place; the publisher
        // key's own step then meets the link.
        {"publisher key before the title key is opened", "RegOpenKeyExA", kTitle, publisher,
         publisher, publisher, kKeyLink},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        MakeOwn();
        InstallKeys(0);
        sim::CreateRegKey(HKEY_CURRENT_USER, sub + "\\Fin");
        KeySwap swap = {c.call, c.at, c.key, c.key == publisher ? kOther : kOwn, false};
        sim::OnCall(SwapBeforeCall, &swap);
        WhatStayed stayed;
        Remove(stayed);
        sim::OnCall(nullptr);
        EXPECT_TRUE(swap.done);
        ExpectOwnIntact();
        EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, c.key)) << "the link stays";
        const std::string &named = OnWindows() ? c.windows : c.wine;
        EXPECT_EQ(stayed.reason, named.empty() ? kNothingStayed : c.reason);
        EXPECT_EQ(std::string(stayed.path), named.empty() ? "" : "HKEY_CURRENT_USER\\" + named);
    }
}

TEST_F(KeyTest, ALinkOnTheWayStaysAndIsNamed) {
    struct {
        const char *name;
        HKEY hive;
        std::string link;
    } cases[] = {
        {"title key", HKEY_CURRENT_USER, kTitle},
        {"publisher key", HKEY_CURRENT_USER, "Software\\Lu Vareno"},
        {"uninstall key", HKEY_LOCAL_MACHINE,
         "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {"subkey of the title key", HKEY_CURRENT_USER, kTitle + "\\Lien"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        MakeOwn();
        InstallKeys(0);
        sim::MakeRegLink(c.hive, c.link, HKEY_CURRENT_USER, kOwn);
        WhatStayed stayed;
        Remove(stayed);
        ExpectOwnIntact();
        EXPECT_TRUE(sim::RegKeyExists(c.hive, c.link));
        EXPECT_EQ(stayed.reason, kKeyLink);
        EXPECT_EQ(std::string(stayed.path),
                  (c.hive == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\") +
                      c.link);
    }
}

// The 95 family deletes a key with all its subkeys: a subkey that had to stay (its name does
// not fit in a path) keeps the title key, and the count is what went.
TEST_F(KeyTest, OnThe95FamilyAKeyGoesOnlyOnceItHoldsNoSubkey) {
    UseWindows95Family();
    const std::string kept = kTitle + "\\" + std::string(255, 'n');
    InstallKeys(0);
    sim::CreateRegKey(HKEY_CURRENT_USER, kTitle + "\\A\\B");
    sim::CreateRegKey(HKEY_CURRENT_USER, kept + "\\Sous");
    size_t before =
        sim::RegTree(HKEY_CURRENT_USER).size() + sim::RegTree(HKEY_LOCAL_MACHINE).size();
    WhatStayed stayed;
    int count = Remove(stayed);
    size_t after = sim::RegTree(HKEY_CURRENT_USER).size() + sim::RegTree(HKEY_LOCAL_MACHINE).size();
    EXPECT_EQ(count, static_cast<int>(before - after));
    EXPECT_EQ(count, 3) << "A\\B, A and the uninstall key";
    EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, kept + "\\Sous"));
    EXPECT_EQ(stayed.reason, kKeyLeft);
    EXPECT_EQ(std::string(stayed.path), "HKEY_CURRENT_USER\\" + kTitle);
    EXPECT_EQ(sim::CountCalls("NtDeleteKey"), 0);
    EXPECT_EQ(sim::CountCalls("GetProcAddress"), 0);
}

// On the NT family no key is deleted by its name.
TEST_F(KeyTest, OnTheNtFamilyEveryKeyGoesThroughItsOwnHandle) {
    InstallKeys(0);
    sim::CreateRegKey(HKEY_CURRENT_USER, kTitle + "\\A\\B");
    sim::CreateRegKey(HKEY_LOCAL_MACHINE, kUninstallKey + "LuVareno1\\C");
    WhatStayed stayed;
    EXPECT_EQ(Remove(stayed), 6);
    EXPECT_EQ(sim::CountCalls("RegDeleteKeyA"), 0);
    EXPECT_EQ(sim::CountCalls("NtDeleteKey"), 6);
    // Each deletion's handle was opened as the key itself, with the right to delete it.
    for (const sim::Call &call : sim::Calls()) {
        if (call.name == "RegOpenKeyExA" && (call.numbers[1] & DELETE) != 0) {
            EXPECT_EQ(call.numbers[0] & REG_OPTION_OPEN_LINK,
                      static_cast<DWORD>(REG_OPTION_OPEN_LINK));
        }
    }
    EXPECT_EQ(stayed.reason, kNothingStayed);
}

TEST_F(KeyTest, ThePublisherKeyGoesWhenNothingIsLeftInIt) {
    struct {
        const char *name;
        int title;
        std::function<void()> plant;
        int count; // keys
        bool gone;
    } cases[] = {
        {"left empty", 0, [] { InstallKeys(0); }, 3, true},
        {"another title's key in it", 0,
         [] {
             InstallKeys(0);
             sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey + "LuVareno2");
         },
         2, false},
        {"a value in it", 0,
         [] {
             InstallKeys(0);
             sim::SetRegString(HKEY_CURRENT_USER, "Software\\Lu Vareno", "Dossier", "C:\\");
         },
         2, false},
        {"title key that stays", 0,
         [] {
             InstallKeys(0);
             sim::FailCall("NtDeleteKey", sim::KeyName(HKEY_CURRENT_USER, kTitle), 0xC0000022);
         },
         1, false},
        {"already empty, the title not installed", 0,
         [] { sim::CreateRegKey(HKEY_CURRENT_USER, "Software\\Lu Vareno"); }, 1, true},
        {"a title without keys", 1,
         [] { sim::CreateRegKey(HKEY_CURRENT_USER, "Software\\Lu Vareno"); }, 0, false},
    };
    for (bool ninetyFive : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ninetyFive ? " on the 95 family" : ""));
            if (ninetyFive && c.count == 1 && !c.gone) {
                continue; // a scripted refusal of the NT family's call
            }
            FreshMachine();
            if (ninetyFive) {
                UseWindows95Family();
            }
            c.plant();
            EXPECT_EQ(RemoveTitle(c.title), c.count);
            EXPECT_EQ(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\Lu Vareno"), !c.gone);
            EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, kShellFoldersKey));
        }
    }
}

// A subkey the remover may not open keeps the title's key, and is named.
TEST_F(KeyTest, AKeyRefusedAtItsOpeningIsNamed) {
    InstallKeys(0);
    sim::CreateRegKey(HKEY_CURRENT_USER, kTitle + "\\Verrou");
    sim::FailCall("RegOpenKeyExA", sim::KeyName(HKEY_CURRENT_USER, kTitle + "\\Verrou"),
                  ERROR_ACCESS_DENIED);
    WhatStayed stayed;
    EXPECT_EQ(Remove(stayed), 1); // the uninstall key
    EXPECT_EQ(stayed.reason, kKeyLeft);
    EXPECT_EQ(std::string(stayed.path), "HKEY_CURRENT_USER\\" + kTitle + "\\Verrou");
}

} // namespace
