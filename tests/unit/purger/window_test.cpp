// The remover's window over the simulation: the list, the mapping back to a title, the two boxes
// and the life of the program, driven as a person would when the window waits for input.
#include "purger/window.h"

#include "dialog_templates.h"
#include "purger/resource.h"
#include "purger/result_box.h"
#include "purger_test.h"

#include <deque>
#include <functional>

namespace {

// The display names in the list's sorted order, with the title each names.
const struct {
    const char *text;
    int title;
} kSortedLines[] = {
    // clang-format off
    {"Dessin et la Retouche de Photos", 6},
    {"Dessin et la Retouche de Photos (t\xE9l\xE9" "chargement)", 7},
    {"Le Courrier et la Toile", 2},
    {"Le Courrier et la Toile (t\xE9l\xE9" "chargement)", 3},
    {"Orbe D\xE9" "butant", 0},
    {"Orbe D\xE9" "butant (t\xE9l\xE9" "chargement)", 1},
    {"Orbe Interm\xE9" "diaire", 4},
    {"Orbe Interm\xE9" "diaire (t\xE9l\xE9" "chargement)", 5},
    {"Tableur", 8},
    {"Version d'Essai", 9},
    {"Version Portable", 10},
    // clang-format on
};
const int kFirstTitleLine = 4;

const char kQuestion[] = "D\xE9sinstaller ?";

std::string remover_result(int count) {
    return std::to_string(count) + " composant(s) d\xE9sinstall\xE9(s).";
}

using Step = std::function<void(HWND)>;
using Watch = std::function<void(const sim::Call &)>;

// The moments between the click and the closing of the result box at which another program acts
// on the window: the question box's own loop, the engine's waits, the result box's own loop.
enum Moment { kAtQuestion, kWhileRemoving, kAtResult };
const struct {
    const char *name;
    Moment moment;
} kMoments[] = {{"question", kAtQuestion}, {"engine", kWhileRemoving}, {"result", kAtResult}};

class RemoverWindowTest : public PurgerTest {
  protected:
    // The first title installed, with subfolders more in its folder, each a pause of the engine.
    static void InstallFirstTitleWithSubfolders(int subfolders) {
        InstallFirstTitle();
        for (int i = 0; i < subfolders; ++i) {
            sim::MakeFile(InstallFolder(0) + "Lecon" + std::to_string(i) + "\\page.dat");
        }
    }

    void SetUp() override {
        PurgerTest::SetUp();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
    }

    // Runs the program; each step acts on the window once it waits for input, and the last
    // one closes it.
    int Run(std::vector<Step> steps, int showCommand = SW_SHOWNORMAL) {
        pending_.assign(steps.begin(), steps.end());
        sim::OnIdle(
            [](void *context, HWND dialog) {
                std::deque<Step> &pending = *static_cast<std::deque<Step> *>(context);
                if (!pending.empty()) {
                    Step step = pending.front();
                    pending.pop_front();
                    step(dialog);
                }
            },
            &pending_);
        char commandLine[] = "";
        int code =
            WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, commandLine, showCommand);
        EXPECT_TRUE(pending_.empty()) << "the program ended before every step ran";
        return code;
    }

    // Hands each call the program makes to watch, which the fixture keeps until the next.
    void OnEachCall(Watch watch) {
        watch_ = std::move(watch);
        sim::OnCall(
            [](void *context, const sim::Call &call) { (*static_cast<Watch *>(context))(call); },
            &watch_);
    }

    // Calls act once, with the dialog, at the moment given; a box's loop takes what is posted
    // then.
    void ActAt(Moment moment, Step act) {
        int boxes = 0;
        OnEachCall([moment, act, boxes](const sim::Call &call) mutable {
            bool box = call.name == "MessageBoxA";
            boxes += box ? 1 : 0;
            bool now = (moment == kAtQuestion && box && boxes == 1) ||
                       (moment == kAtResult && box && boxes == 2) ||
                       (moment == kWhileRemoving && call.name == "RemoveDirectoryA");
            if (now && act) {
                Step once = act;
                act = nullptr;
                once(sim::LastDialog());
            }
        });
    }

    static void Select(HWND dialog, int line) {
        SendDlgItemMessageA(dialog, IDC_TITLES, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    }
    static void Press(HWND dialog) { sim::PostCommand(dialog, IDC_REMOVE); }
    static void Close(HWND dialog) { sim::PostClose(dialog); }

    static void ExpectBox(size_t index, const std::string &text, const char *caption, UINT flags) {
        ASSERT_LT(index, sim::MessageBoxes().size());
        const sim::MessageBoxCall &box = sim::MessageBoxes()[index];
        EXPECT_EQ(box.owner, sim::LastDialog());
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, caption);
        EXPECT_EQ(box.flags, flags);
    }

    std::deque<Step> pending_; // the steps of Run not yet taken
    Watch watch_;              // what OnEachCall hands the calls to
};

TEST_F(RemoverWindowTest, StartsWithElevenSortedLinesTheFirstSelectedAndTheButtonFocused) {
    std::vector<std::string> sorted;
    for (const auto &line : kSortedLines) {
        sorted.push_back(line.text);
    }
    EXPECT_EQ(Run({[&](HWND dialog) {
                      EXPECT_EQ(sim::ListItems(dialog, IDC_TITLES), sorted);
                      EXPECT_EQ(sim::ListSelection(dialog, IDC_TITLES), 0);
                      EXPECT_EQ(sim::FocusedControl(dialog), IDC_REMOVE);
                      EXPECT_TRUE(sim::IsVisible(dialog));
                      EXPECT_EQ(sim::ShownWith(dialog), SW_SHOWMINIMIZED);
                      EXPECT_TRUE(sim::WasUpdated(dialog));
                      EXPECT_EQ(sim::BigIcon(dialog), sim::IconHandle(IDI_REMOVER));
                      EXPECT_FALSE(sim::SmallIconSet(dialog));
                      Close(dialog);
                  }},
                  SW_SHOWMINIMIZED),
              0);
    EXPECT_EQ(sim::CallSequence({"CreateDialogParamA", "LoadIconA", "ShowWindow"}),
              (std::vector<std::string>{"CreateDialogParamA 101 0x0 0", "LoadIconA 103",
                                        "ShowWindow 2"}));
    // The selection is set again after every line added.
    EXPECT_EQ(sim::CountCalls("SendDlgItemMessageA"), 2 * kTitleCount);
    EXPECT_TRUE(sim::MessageBoxes().empty());
}

TEST_F(RemoverWindowTest, EachLineMapsBackToItsTitleByItsText) {
    Run({[](HWND dialog) {
        for (int line = 0; line < kTitleCount; ++line) {
            EXPECT_EQ(FindTitle(dialog, line), kSortedLines[line].title) << line;
        }
        EXPECT_EQ(FindTitle(dialog, LB_ERR), -1);
        EXPECT_EQ(FindTitle(dialog, kTitleCount), -1);
        Close(dialog);
    }});
}

TEST_F(RemoverWindowTest, LineTextsCompareFoldingOnlyAscii) {
    struct {
        const char *name;
        std::string text;
        int title;
    } cases[] = {
        // clang-format off
        {"capitals", "ORBE D\xE9" "BUTANT", 0},
        {"small letters", "orbe d\xE9" "butant (t\xE9l\xE9" "chargement)", 1},
        {"capital accented letter", "Orbe D\xC9" "butant", -1},
        {"accent left out", "Orbe Debutant", -1},
        {"trailing space", "Tableur ", -1},
        {"longer than a path", std::string(300, 'T'), -1},
        // clang-format on
    };
    Run({[&](HWND dialog) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            int line = static_cast<int>(SendDlgItemMessageA(
                dialog, IDC_TITLES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.text.c_str())));
            EXPECT_EQ(FindTitle(dialog, line), c.title);
        }
        Close(dialog);
    }});
}

TEST_F(RemoverWindowTest, ConfirmedRemovalTakesTheRowOfTheSelectedLineWhateverItsPosition) {
    for (int line = 0; line < kTitleCount; ++line) {
        SCOPED_TRACE(line);
        FreshMachine();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
        for (int title = 0; title < kTitleCount; ++title) {
            sim::MakeFile(InstallFolder(title) + "f.dat");
        }
        sim::ScriptMessageBoxAnswer(IDYES);
        Run({[&](HWND dialog) {
                 Select(dialog, line);
                 Press(dialog);
             },
             Close});
        for (int title = 0; title < kTitleCount; ++title) {
            EXPECT_EQ(sim::Exists(InstallFolder(title)), title != kSortedLines[line].title)
                << title;
        }
    }
}

TEST_F(RemoverWindowTest, YesRemovesAndReportsTheCount) {
    InstallFirstTitle();
    sim::ScriptMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run({[](HWND dialog) {
                       Select(dialog, kFirstTitleLine);
                       Press(dialog);
                   },
                   Close}),
              0);
    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    ExpectBox(0, kQuestion, "Question", 0x24);
    ExpectBox(1, "16 composant(s) d\xE9sinstall\xE9(s).", "Confirmation", 0x30);
    EXPECT_FALSE(sim::Exists(kProgramFiles + kAccented));
}

TEST_F(RemoverWindowTest, NoRemovesNothingAndShowsNoSecondBox) {
    InstallFirstTitle();
    sim::ScriptMessageBoxAnswer(IDNO);
    Run({[](HWND dialog) {
             Select(dialog, kFirstTitleLine);
             Press(dialog);
         },
         Close});
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    ExpectBox(0, kQuestion, "Question", 0x24);
    EXPECT_TRUE(sim::Exists(InstallFolder(0) + "Cours\\lecon2.dat"));
    EXPECT_TRUE(sim::Exists(ShortcutPath(0)));
    EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1"));
    EXPECT_EQ(sim::CountCalls("FindFirstFileA") + sim::CountCalls("RegDeleteKeyA") +
                  sim::CountCalls("DeleteFileA") + sim::CountCalls("RemoveDirectoryA"),
              0);
}

TEST_F(RemoverWindowTest, RemovalOfNothingShowsZeroAndTheTitleCanBeRemovedAgain) {
    sim::ScriptMessageBoxAnswer(IDYES);
    sim::ScriptMessageBoxAnswer(IDOK);
    sim::ScriptMessageBoxAnswer(IDYES);
    Run({[](HWND dialog) {
             Select(dialog, kFirstTitleLine);
             Press(dialog);
         },
         [](HWND dialog) {
             // Installed again while the window stays open; the list is never refreshed.
             sim::MakeFile(InstallFolder(0) + "orbe.exe");
             EXPECT_EQ(sim::ListItems(dialog, IDC_TITLES).size(), 11u);
             EXPECT_EQ(sim::ListSelection(dialog, IDC_TITLES), kFirstTitleLine);
             Press(dialog);
         },
         Close});
    ASSERT_EQ(sim::MessageBoxes().size(), 4u);
    ExpectBox(1, "0 composant(s) d\xE9sinstall\xE9(s).", "Confirmation", 0x30);
    ExpectBox(3, "3 composant(s) d\xE9sinstall\xE9(s).", "Confirmation", 0x30);
}

TEST_F(RemoverWindowTest, OnlyTheButtonsCommandAsksAndEscapeClosesAsTheCloseBoxDoes) {
    struct {
        const char *name;
        void (*act)(HWND);
        bool asks;
        bool closes;
    } cases[] = {
        {"button", [](HWND d) { sim::PostCommand(d, IDC_REMOVE); }, true, false},
        {"button with a notification code",
         [](HWND d) { PostMessageA(d, WM_COMMAND, (1u << 16) | IDC_REMOVE, 0); }, true, false},
        // The template has no default push button: Enter sends IDOK.
        {"Enter", [](HWND d) { sim::PostKey(d, VK_RETURN); }, false, false},
        {"IDOK", [](HWND d) { sim::PostCommand(d, IDOK); }, false, false},
        {"Escape", [](HWND d) { sim::PostKey(d, VK_ESCAPE); }, false, true},
        {"IDCANCEL", [](HWND d) { sim::PostCommand(d, IDCANCEL); }, false, true},
        {"double-click on a line",
         [](HWND d) {
             PostMessageA(d, WM_COMMAND, (static_cast<WPARAM>(LBN_DBLCLK) << 16) | IDC_TITLES,
                          reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_TITLES)));
         },
         false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
        InstallFirstTitle();
        if (c.asks) {
            sim::ScriptMessageBoxAnswer(IDNO);
        }
        std::vector<Step> steps = {c.act};
        if (!c.closes) {
            steps.push_back([](HWND dialog) {
                EXPECT_TRUE(sim::WindowExists(dialog));
                EXPECT_EQ(sim::CountCalls("DestroyWindow"), 0);
                Close(dialog);
            });
        }
        EXPECT_EQ(Run(steps), 0);
        EXPECT_EQ(sim::CallSequence({"DestroyWindow", "PostQuitMessage"}),
                  (std::vector<std::string>{"DestroyWindow", "PostQuitMessage 0"}));
        EXPECT_EQ(sim::MessageBoxes().size(), c.asks ? 1u : 0u);
        EXPECT_TRUE(sim::Exists(ShortcutPath(0)));
    }
}

TEST_F(RemoverWindowTest, NoSelectedLineShowsNoBox) {
    Run({[](HWND dialog) {
             Select(dialog, -1);
             EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_TITLES, LB_GETCURSEL, 0, 0), LB_ERR);
             Press(dialog);
         },
         Close});
    EXPECT_TRUE(sim::MessageBoxes().empty());
}

TEST_F(RemoverWindowTest, ClosingEndsTheProgramWithCodeZero) {
    EXPECT_EQ(Run({Close}), 0);
    EXPECT_FALSE(sim::WindowExists(sim::LastDialog()));
    EXPECT_EQ(sim::CallSequence({"DestroyWindow", "PostQuitMessage"}),
              (std::vector<std::string>{"DestroyWindow", "PostQuitMessage 0"}));
}

TEST_F(RemoverWindowTest, DialogThatCannotBeCreatedEndsTheProgramAtOnce) {
    sim::FailDialogCreation(true);
    EXPECT_EQ(Run({}), kNoWindowExitCode);
    EXPECT_NE(kNoWindowExitCode, 0);
    for (const char *call : {"LoadIconA", "ShowWindow", "GetMessageA"}) {
        EXPECT_EQ(sim::CountCalls(call), 0) << call;
    }
}

// Each step of Run that presses the button on the first title's line, then one that closes.
std::vector<Step> RemoveFirstTitleAndClose() {
    return {[](HWND dialog) {
                SendDlgItemMessageA(dialog, IDC_TITLES, LB_SETCURSEL, kFirstTitleLine, 0);
                sim::PostCommand(dialog, IDC_REMOVE);
            },
            [](HWND dialog) { sim::PostClose(dialog); }};
}

// The same steps, the closing one noting in endedAt when it ran: the end of the removal.
std::vector<Step> RemoveFirstTitleAndCloseNotingTheEnd(DWORD *endedAt) {
    std::vector<Step> steps = RemoveFirstTitleAndClose();
    steps.back() = [endedAt](HWND dialog) {
        *endedAt = sim::Now();
        sim::PostClose(dialog);
    };
    return steps;
}

TEST_F(RemoverWindowTest, WindowIsServedThroughoutALongRemovalWhosePausesKeepTheirTime) {
    const int kSubfolders = 40;
    // The same removal with the engine sleeping through its pauses.
    InstallFirstTitleWithSubfolders(kSubfolders);
    const int count = RemoveTitle(0);
    const int pauses = Pauses();
    ASSERT_EQ(pauses, kSubfolders + 5);
    const DWORD length = static_cast<DWORD>(pauses) * kPauseMilliseconds;

    FreshMachine();
    sim::DefineDialog(IDD_REMOVER, kRemoverControls);
    InstallFirstTitleWithSubfolders(kSubfolders);
    // Another process asks every 250 ms whether the window answers; other windows uncover it.
    for (DWORD at = 0; at < length; at += 250) {
        sim::SendFromElsewhereAt(at, WM_NULL);
    }
    const std::vector<DWORD> uncovered = {30, 1250, length - 50};
    for (DWORD at : uncovered) {
        sim::UncoverAt(at);
    }
    sim::ScriptMessageBoxAnswer(IDYES);
    DWORD endedAt = 0;
    Run(RemoveFirstTitleAndCloseNotingTheEnd(&endedAt));
    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::MessageBoxes()[1].text, remover_result(count));
    // Every pause, and only pauses, took the time: as many and as long as the engine's own.
    EXPECT_TRUE(sim::Sleeps().empty());
    EXPECT_EQ(endedAt, length);
    ASSERT_EQ(sim::SentFromElsewhere().size(), (length + 249) / 250);
    for (const sim::SentMessage &ping : sim::SentFromElsewhere()) {
        EXPECT_LE(ping.answered - ping.sent, kPauseMilliseconds) << "sent at " << ping.sent;
    }
    ASSERT_EQ(sim::Paints().size(), uncovered.size());
    for (size_t i = 0; i < uncovered.size(); ++i) {
        EXPECT_LE(sim::Paints()[i] - uncovered[i], kPauseMilliseconds) << uncovered[i];
    }
}

TEST_F(RemoverWindowTest, InputDuringTheRemovalReachesNothing) {
    InstallFirstTitle();
    sim::ScriptMessageBoxAnswer(IDYES);
    bool acted = false;
    // While the engine works, the person presses keys and clicks, and another program asks the
    // window to close and to remove again.
    OnEachCall([&acted](const sim::Call &call) {
        HWND dialog = sim::LastDialog();
        if (acted || call.name != "RemoveDirectoryA") {
            return;
        }
        acted = true;
        // Only the controls are disabled, so that the window can still be moved.
        EXPECT_TRUE(sim::IsEnabled(dialog));
        for (int id : {IDC_TITLES, IDC_REMOVE}) {
            EXPECT_FALSE(sim::IsEnabled(GetDlgItem(dialog, id))) << id;
        }
        EXPECT_EQ(sim::CurrentCursor(), sim::CursorHandle(32514));
        for (int over : {0, IDC_TITLES, IDC_REMOVE}) {
            sim::HoverOver(dialog, over);
            EXPECT_EQ(sim::CurrentCursor(), sim::CursorHandle(32514)) << over;
        }
        for (WPARAM key : {VK_SPACE, VK_RETURN, VK_ESCAPE}) {
            sim::PostKey(GetDlgItem(dialog, IDC_REMOVE), key);
        }
        sim::PostClick(dialog, IDC_REMOVE);
        sim::PostClose(dialog);
        sim::PostCommand(dialog, IDC_REMOVE);
    });
    Run({[](HWND dialog) {
             Select(dialog, kFirstTitleLine);
             Press(dialog);
         },
         [](HWND dialog) {
             for (int id : {IDC_TITLES, IDC_REMOVE}) {
                 EXPECT_TRUE(sim::IsEnabled(GetDlgItem(dialog, id))) << id;
             }
             EXPECT_EQ(sim::CurrentCursor(), sim::CursorHandle(32512));
             sim::HoverOver(dialog, IDC_TITLES);
             EXPECT_EQ(sim::CurrentCursor(), sim::CursorHandle(32512));
             Close(dialog);
         }});
    EXPECT_TRUE(acted);
    EXPECT_EQ(sim::InputDelivered(), std::vector<UINT>())
        << "the keys and the click reached a window";
    // No second question, and the result box waited for its own answer.
    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    const sim::MessageBoxCall &result = sim::MessageBoxes()[1];
    EXPECT_EQ(result.text, remover_result(16));
    EXPECT_TRUE(result.ownerEnabled);
    EXPECT_FALSE(result.closedByQueuedKey);
}

// What the result box says to do, by why the entry shown stayed.
const char kCloseThePrograms[] = "Fermez les programmes qui l'utilisent, puis recommencez.";
const char kAsAnAdministrator[] =
    "Acc\xE8s refus\xE9\xA0: d\xE9sinstallez en administrateur ou supprimez-le \xE0 la main.";
const char kLinksAreLeft[] = "Les liens ne sont ni suivis ni supprim\xE9s\xA0: s'il vient de ce "
                             "cours, supprimez-le \xE0 la main.";
const char kInTheExplorer[] =
    "Nom ou chemin inutilisable\xA0: supprimez-le \xE0 la main dans l'Explorateur.";
const char kWithTheRegistryEditor[] = "Supprimez cette cl\xE9 avec l'\xC9"
                                      "diteur du Registre.";
const char kBehindALink[] = "Ce dossier est un lien vers un autre emplacement\xA0: rien n'a "
                            "\xE9t\xE9 supprim\xE9 au-del\xE0.";
const char kKeyThatIsALink[] =
    "Cette cl\xE9 est un lien vers une autre cl\xE9\xA0: ne la supprimez "
    "pas, l'\xC9"
    "diteur du Registre effacerait l'autre.";
const char kSecondName[] = "Fichier en lecture seule qui a aussi un autre nom\xA0: laiss\xE9 tel "
                           "quel pour ne pas changer cet autre nom.";
const char kNoBase[] =
    "Dossier non s\xFBr (lien, nom inexact ou hors du profil)\xA0: rien n'y a \xE9t\xE9 touch\xE9.";
const char kUserNotReached[] = "Menu, Bureau et Registre de l'utilisateur de la session hors "
                               "d'atteinte\xA0: recommencez depuis sa session.";

TEST_F(RemoverWindowTest, ResultSaysWhatStayedAndWhatToDo) {
    const std::string folder = InstallFolder(0);
    const std::string deep = "C:\\" + std::string(96, 'B') + "\\" + std::string(99, 'C') + "\\";
    const std::string deepFile = deep + kAccented + kBeginner + "\\orbe.exe";
    // Of the sixteen (the publisher's key among them), an entry that stays keeps its folder and
    // the publisher folder above it.
    struct {
        const char *name;
        std::function<void()> plant;
        int count;
        std::string shown; // empty: nothing stayed
        const char *whatToDo;
    } cases[] = {
        {"complete", [] { InstallFirstTitle(); }, 16, "", nullptr},
        {"nothing there", [] {}, 0, "", nullptr},
        {"publisher folders kept by another title",
         [] {
             InstallFirstTitle();
             sim::MakeFile(InstallFolder(2) + "courrier.exe");
         },
         15, "", nullptr},
        {"in use",
         [&] {
             InstallFirstTitle();
             sim::RefuseDeletion(folder + "orbe.exe");
         },
         13, folder + "orbe.exe", kCloseThePrograms},
        {"refused",
         [&] {
             InstallFirstTitle();
             sim::MakeAttributesUnreadable(folder + "Cours");
         },
         11, folder + "Cours", kAsAnAdministrator},
        {"name that may not be used",
         [&] {
             InstallFirstTitle();
             sim::MakeFile(folder + "con.txt");
         },
         14, folder + "con.txt", kInTheExplorer},
        {"link left in place",
         [&] {
             InstallFirstTitle();
             MakeOutside();
             sim::MakeLink(folder + "Partage", kOutside);
         },
         14, folder + "Partage", kLinksAreLeft},
        // Named whole after its hive.
        {"key refused",
         [&] {
             InstallFirstTitle();
             sim::FailCall("NtDeleteKey",
                           sim::KeyName(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1"),
                           0xC0000022); // STATUS_ACCESS_DENIED
         },
         14, "HKEY_CURRENT_USER\\Software\\Lu Vareno\\LuVareno1", kWithTheRegistryEditor},
        {"key that is a link",
         [&] {
             InstallFirstTitle();
             sim::CreateRegKey(HKEY_CURRENT_USER, "Software\\Precieux");
             sim::MakeRegLink(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1", HKEY_CURRENT_USER,
                              "Software\\Precieux");
         },
         14, "HKEY_CURRENT_USER\\Software\\Lu Vareno\\LuVareno1", kKeyThatIsALink},
        {"install folder behind a link",
         [&] {
             InstallFirstTitle();
             sim::RemoveEntry(sim::Widen(folder.substr(0, folder.size() - 1)));
             MakeOutside();
             sim::MakeLink(folder.substr(0, folder.size() - 1), kOutside);
         },
         8, folder.substr(0, folder.size() - 1), kBehindALink},
        {"read-only file with a second name",
         [&] {
             InstallFirstTitle();
             sim::SetAttributes(folder + "orbe.hlp", FILE_ATTRIBUTE_READONLY);
             sim::MakeHardLink(kOutside + "aide.hlp", folder + "orbe.hlp");
         },
         13, folder + "orbe.hlp", kSecondName},
        {"group's base outside the profile",
         [&] {
             InstallFirstTitle();
             SetProgramsValue("D:\\Menus");
         },
         12, "D:\\Menus", kNoBase},
        {"desktop's user out of reach",
         [&] {
             InstallFirstTitle();
             sim::SetShell("S-1-5-21-4-5-6-1001");
         },
         16, "HKEY_USERS\\S-1-5-21-4-5-6-1001", kUserNotReached},
        // A last name too long for the box is cut in its middle.
        {"path too long",
         [&] {
             InstallFirstTitle();
             sim::MakeFile(folder + std::string(240, 'x'));
         },
         14, folder.substr(0, 34) + "..." + std::string(35, 'x'), kInTheExplorer},
        // A long name deep in the title's folder: the title's own folder says where to look.
        {"long name below the title's folder",
         [&] {
             InstallFirstTitle();
             sim::MakeFile(folder + "Cours\\Chapitre un\\" + std::string(26, 'n') + ".dat");
             sim::RefuseDeletion(folder + "Cours\\Chapitre un\\" + std::string(26, 'n') + ".dat");
         },
         13, "C:\\...\\" + kAccented + kBeginner + "\\...\\" + std::string(26, 'n') + ".dat",
         kCloseThePrograms},
        // Whole folders go from the middle of a path too long for the box.
        {"path too long for the box",
         [&] {
             SetProgramFilesValue(deep);
             sim::MakeFile(deepFile);
             sim::RefuseDeletion(deepFile);
         },
         0, "C:\\...\\" + kAccented + kBeginner + "\\orbe.exe", kCloseThePrograms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
        c.plant();
        sim::ScriptMessageBoxAnswer(IDYES);
        Run(RemoveFirstTitleAndClose());
        ASSERT_EQ(sim::MessageBoxes().size(), 2u);
        std::string expected = remover_result(c.count);
        if (!c.shown.empty()) {
            expected += "\n\nIl reste notamment\xA0:\n" + c.shown + "\n\n" + c.whatToDo;
        }
        ExpectBox(1, expected, "Confirmation", 0x30);
        EXPECT_LT(expected.size(), static_cast<size_t>(kResultLength));
    }
}

TEST_F(RemoverWindowTest, ProcedureHandlesItsOwnMessagesAndNoOthers) {
    Run({[](HWND dialog) {
        // The idle window leaves system commands to the default handling.
        for (UINT message : {WM_NULL, WM_SETTEXT, WM_KEYDOWN, WM_LBUTTONDBLCLK, WM_SYSCOMMAND}) {
            EXPECT_EQ(RemoverDialogProc(dialog, message, 0, 0), FALSE) << message;
        }
        EXPECT_EQ(RemoverDialogProc(dialog, WM_COMMAND, IDCANCEL, 0), TRUE);
        Close(dialog);
    }});
}

TEST_F(RemoverWindowTest, NothingPostedOrSentFromTheClickToTheResultStartsASecondRemoval) {
    const int kMailLine = 2; // "Le Courrier et la Toile", title 2
    for (const auto &m : kMoments) {
        SCOPED_TRACE(m.name);
        FreshMachine();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
        InstallFirstTitle();
        sim::MakeFile(InstallFolder(2) + "courrier.exe");
        // Had a second question come, it would have been answered Yes.
        for (int answer : {IDYES, IDOK, IDYES, IDOK}) {
            sim::ScriptMessageBoxAnswer(answer);
        }
        ActAt(m.moment, [](HWND dialog) {
            HWND list = GetDlgItem(dialog, IDC_TITLES);
            sim::PostElsewhere(list, LB_SETCURSEL, kMailLine, 0);
            for (int id : {IDC_REMOVE, IDOK, IDCANCEL}) {
                sim::PostElsewhere(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
            }
            sim::PostElsewhere(dialog, WM_CLOSE, 0, 0);
            SendMessageA(dialog, WM_COMMAND, IDC_REMOVE, 0);
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        Run({[](HWND dialog) {
                 Select(dialog, kFirstTitleLine);
                 Press(dialog);
             },
             [](HWND dialog) {
                 EXPECT_TRUE(sim::WindowExists(dialog));
                 Close(dialog);
             }});
        ASSERT_EQ(sim::MessageBoxes().size(), 2u);
        ExpectBox(0, kQuestion, "Question", 0x24);
        // The other title keeps the publisher's folder.
        ExpectBox(1, remover_result(15), "Confirmation", 0x30);
        EXPECT_FALSE(sim::Exists(InstallFolder(0)));
        EXPECT_TRUE(sim::Exists(InstallFolder(2) + "courrier.exe"));
    }
}

TEST_F(RemoverWindowTest, APostedTimerMessageWithAnAddressIsNeverCalled) {
    const struct {
        const char *name;
        UINT kind;
        bool toThread;
    } messages[] = {{"WM_TIMER", WM_TIMER, false},
                    {"WM_SYSTIMER", 0x0118, false},
                    {"WM_TIMER to the thread", WM_TIMER, true}};
    for (const auto &message : messages) {
        // The timer's id carries the count that its procedure, once called, adds to.
        int calls = 0;
        auto post = [&message, &calls](HWND dialog) {
            auto procedure =
                +[](HWND, UINT, UINT_PTR id, DWORD) { ++*reinterpret_cast<int *>(id); };
            sim::PostElsewhere(message.toThread ? nullptr : dialog, message.kind,
                               reinterpret_cast<WPARAM>(&calls),
                               reinterpret_cast<LPARAM>(procedure));
        };
        for (int moment = -1; moment <= kAtResult; ++moment) {
            SCOPED_TRACE(::testing::Message() << message.name << " at " << moment);
            FreshMachine();
            sim::DefineDialog(IDD_REMOVER, kRemoverControls);
            InstallFirstTitle();
            sim::ScriptMessageBoxAnswer(IDYES);
            calls = 0;
            std::vector<Step> steps = RemoveFirstTitleAndClose();
            if (moment < 0) {
                // The idle window's own loop.
                steps.insert(steps.begin(), post);
            } else {
                ActAt(static_cast<Moment>(moment), post);
            }
            Run(steps);
            EXPECT_EQ(calls, 0);
            EXPECT_EQ(sim::MessageBoxes().size(), 2u);
        }
    }
}

TEST_F(RemoverWindowTest, AFloodOfPostedMessagesDelaysNeitherTheRemovalNorItsPauses) {
    const int kSubfolders = 20;
    InstallFirstTitleWithSubfolders(kSubfolders);
    const int count = RemoveTitle(0);
    const DWORD length = static_cast<DWORD>(Pauses()) * kPauseMilliseconds;
    FreshMachine();
    sim::DefineDialog(IDD_REMOVER, kRemoverControls);
    InstallFirstTitleWithSubfolders(kSubfolders);
    sim::ScriptMessageBoxAnswer(IDYES);
    // Two threads of another program post faster than the window takes messages: two for each
    // one it looks at, so the queue is never empty. A key typed meanwhile lies behind them.
    bool flooding = false;
    int peeks = 0;
    OnEachCall([&flooding, &peeks](const sim::Call &call) {
        HWND dialog = sim::LastDialog();
        if (call.name == "FindFirstFileA" && !flooding && sim::MessageBoxes().size() == 1) {
            flooding = true;
            sim::PostKey(GetDlgItem(dialog, IDC_REMOVE), VK_RETURN);
        }
        if (call.name == "MessageBoxA") {
            flooding = false;
        }
        if (flooding && call.name == "PeekMessageA") {
            ++peeks;
            sim::PostElsewhere(dialog, WM_NULL, 0, 0);
            sim::PostElsewhere(dialog, WM_USER, 0, 0);
        }
    });
    DWORD endedAt = 0;
    Run(RemoveFirstTitleAndCloseNotingTheEnd(&endedAt));
    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::MessageBoxes()[1].text, remover_result(count));
    EXPECT_FALSE(sim::MessageBoxes()[1].closedByQueuedKey) << "the typed key reached the box";
    EXPECT_EQ(endedAt, length);
    EXPECT_GT(peeks, 100) << "the flood did not last";
    EXPECT_EQ(sim::InputDelivered(), std::vector<UINT>());
}

TEST_F(RemoverWindowTest, CaptionSaysHowFarTheRemovalGotAFewTimesASecondThenTheTitleAgain) {
    InstallFirstTitleWithSubfolders(30);
    sim::ScriptMessageBoxAnswer(IDYES);
    std::string captionAtResult;
    OnEachCall([&captionAtResult](const sim::Call &call) {
        if (call.name == "MessageBoxA" && sim::MessageBoxes().size() == 1) {
            captionAtResult = sim::Caption(sim::LastDialog());
        }
    });
    Run(RemoveFirstTitleAndClose());
    const std::string unit = " composant(s) d\xE9sinstall\xE9(s) \x96 D\xE9sinstalleur";
    const std::vector<sim::CaptionSet> &set = sim::CaptionsSet();
    ASSERT_GE(set.size(), 8u);
    EXPECT_EQ(set.front().text, "0" + unit) << "said at once";
    EXPECT_EQ(set.back().text, "D\xE9sinstalleur");
    EXPECT_EQ(captionAtResult, "D\xE9sinstalleur");
    int last = -1;
    for (size_t i = 0; i + 1 < set.size(); ++i) {
        SCOPED_TRACE(set[i].text);
        EXPECT_EQ(set[i].window, sim::LastDialog());
        int shown = std::stoi(set[i].text);
        EXPECT_EQ(set[i].text, std::to_string(shown) + unit);
        EXPECT_GT(shown, last);
        EXPECT_LE(shown, 15 + 2 * 30);
        last = shown;
        if (i > 0) {
            EXPECT_GE(set[i].at - set[i - 1].at, 250u) << "more than four a second";
        }
    }
    EXPECT_GT(last, 15 + 2 * 30 - 10) << "the caption stopped following the count";
}

TEST_F(RemoverWindowTest, WindowCanBeMovedAndMinimisedWithTheMouseDuringTheRemovalButNotByPosts) {
    InstallFirstTitle();
    sim::ScriptMessageBoxAnswer(IDYES);
    ActAt(kWhileRemoving, [](HWND dialog) {
        sim::PostElsewhere(dialog, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        sim::PostElsewhere(dialog, WM_NCLBUTTONDOWN, HTMINBUTTON, 0);
        sim::PostElsewhere(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        sim::PressOnFrame(dialog, HTCAPTION);
        sim::PressOnFrame(dialog, HTMINBUTTON);
    });
    Run({[](HWND dialog) {
             Select(dialog, kFirstTitleLine);
             Press(dialog);
         },
         [](HWND dialog) {
             EXPECT_TRUE(sim::WindowExists(dialog));
             Close(dialog);
         }});
    const std::vector<sim::FrameAct> &acts = sim::FrameActs();
    ASSERT_EQ(acts.size(), 2u) << "only the mouse's own presses act";
    EXPECT_EQ(acts[0].hitTest, HTCAPTION);
    EXPECT_EQ(acts[1].hitTest, HTMINBUTTON);
    EXPECT_TRUE(sim::IsMinimised(sim::LastDialog()));
    EXPECT_EQ(sim::MessageBoxes().size(), 2u);
}

// The themed controls that the manifest asks for are made on XP and Server 2003 only from a
// library already loaded; nothing is loaded anywhere else.
TEST_F(RemoverWindowTest, LoadsTheThemedControlsLibraryOnXpAndServer2003Only) {
    const struct {
        const char *name;
        DWORD platform;
        DWORD major;
        DWORD minor;
        bool loads;
    } systems[] = {
        {"Windows 98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, false},
        {"Windows NT 4.0", VER_PLATFORM_WIN32_NT, 4, 0, false},
        {"Windows 2000", VER_PLATFORM_WIN32_NT, 5, 0, false},
        {"Windows XP", VER_PLATFORM_WIN32_NT, 5, 1, true},
        {"Windows Server 2003", VER_PLATFORM_WIN32_NT, 5, 2, true},
        {"Windows Vista", VER_PLATFORM_WIN32_NT, 6, 0, false},
        {"Windows 10", VER_PLATFORM_WIN32_NT, 10, 0, false},
    };
    for (const auto &system : systems) {
        SCOPED_TRACE(system.name);
        FreshMachine();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
        OSVERSIONINFOEXA record = {};
        record.dwOSVersionInfoSize = sizeof record;
        record.dwMajorVersion = system.major;
        record.dwMinorVersion = system.minor;
        record.dwPlatformId = system.platform;
        sim::SetVersion(record, system.platform == VER_PLATFORM_WIN32_NT);
        EXPECT_EQ(Run({Close}), 0);
        std::vector<std::string> expected = {"CreateDialogParamA 101 0x0 0"};
        if (system.loads) {
            expected.insert(expected.begin(), "LoadLibraryA \"comctl32.dll\"");
        }
        EXPECT_EQ(sim::CallSequence({"LoadLibraryA", "CreateDialogParamA"}), expected);
    }
}

TEST_F(RemoverWindowTest, HoldsItsNameWhileItRunsAndLetsItGoAfter) {
    EXPECT_EQ(Run({Close}), 0);
    const std::vector<std::string> made = sim::PathsGivenTo("CreateMutexA");
    EXPECT_EQ(sim::CallSequence({"CreateMutexA", "CreateDialogParamA"}),
              (std::vector<std::string>{"CreateMutexA \"LuVarenoDesinstalleur\" 0",
                                        "CreateDialogParamA 101 0x0 0"}));
    EXPECT_EQ(sim::OpenFileHandles(), 0);
}

TEST_F(RemoverWindowTest, ASecondCopyBringsTheRunningOnesActiveWindowForwardAndEnds) {
    for (const auto &m : kMoments) {
        SCOPED_TRACE(m.name);
        FreshMachine();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
        InstallFirstTitle();
        sim::ScriptMessageBoxAnswer(IDYES);
        int secondCode = -1;
        ActAt(m.moment, [&secondCode](HWND dialog) {
            // The person minimised it, then starts a second copy.
            ShowWindow(dialog, SW_SHOWMINIMIZED);
            ASSERT_TRUE(sim::IsMinimised(dialog));
            char commandLine[] = "";
            secondCode =
                WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, commandLine, SW_SHOWNORMAL);
        });
        Run(RemoveFirstTitleAndClose());
        EXPECT_EQ(secondCode, 0);
        EXPECT_EQ(sim::CountCalls("CreateDialogParamA"), 1);
        ASSERT_EQ(sim::MessageBoxes().size(), 2u);
        // The box, when one is up: Enter then answers it.
        HWND active = m.moment == kWhileRemoving ? sim::LastDialog()
                      : m.moment == kAtQuestion  ? sim::MessageBoxes()[0].window
                                                 : sim::MessageBoxes()[1].window;
        EXPECT_EQ(sim::ForegroundWindow(), active);
        EXPECT_FALSE(sim::IsMinimised(sim::LastDialog())) << "restored";
        EXPECT_EQ(sim::CountCalls("ShowWindowAsync"), 1);
        EXPECT_EQ(sim::MessageBoxes()[1].text, remover_result(16));
    }
}

TEST_F(RemoverWindowTest, AHeldNameStopsTheStartOnlyWhenARunningCopyAnswers) {
    struct {
        const char *name;
        bool asMutex;
        const char *className; // of a window carrying the mark; null: none
        bool minimised;
        bool hung;
        bool box;   // the copy shows a box
        bool stops; // the copy answers and comes forward; else this one starts
    } cases[] = {
        {"a copy, minimised", true, "#32770", true, false, false, true},
        {"a copy", true, "#32770", false, false, false, true},
        {"a copy showing a box", true, "#32770", false, false, true, true},
        {"a hung copy, minimised", true, "#32770", true, true, false, false},
        {"a mutex alone", true, nullptr, false, false, false, false},
        {"another kind of object", false, nullptr, false, false, false, false},
        {"the mark on a window of another class", true, "Static", true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
        sim::HoldNameElsewhere(kRunningRemoverName, c.asMutex);
        HWND unmarked = sim::MakeWindowElsewhere("#32770", 0, true);
        HWND marked = nullptr;
        HWND box = nullptr;
        if (c.className != nullptr) {
            marked = sim::MakeWindowElsewhere(c.className, kRemoverMark, c.minimised);
            if (c.hung) {
                sim::HangElsewhere(marked);
            }
            if (c.box) {
                box = sim::OpenBoxElsewhere(marked);
            }
        }
        DWORD startedAt = 0;
        if (c.stops) {
            char commandLine[] = "";
            EXPECT_EQ(
                WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, commandLine, SW_SHOWNORMAL),
                0);
        } else {
            EXPECT_EQ(Run({[&startedAt](HWND dialog) {
                          startedAt = sim::Now();
                          Close(dialog);
                      }}),
                      0);
            // Within a second or two, whatever holds the name.
            EXPECT_LE(startedAt, 2000u);
        }
        EXPECT_EQ(sim::CountCalls("CreateDialogParamA"), c.stops ? 0 : 1);
        EXPECT_EQ(sim::ForegroundWindow(), c.stops ? (c.box ? box : marked) : nullptr);
        EXPECT_TRUE(sim::IsMinimised(unmarked));
        if (marked != nullptr) {
            EXPECT_EQ(sim::IsMinimised(marked), c.minimised && !c.stops);
        }
        // Another program's window is never shown in a way that waits for its thread.
        EXPECT_EQ(sim::CountCalls("ShowWindow"), c.stops ? 0 : 1);
        EXPECT_EQ(sim::CountCalls("ShowWindowAsync"), c.stops && c.minimised ? 1 : 0);
        EXPECT_EQ(sim::OpenFileHandles(), 0);
    }
}

// The system commands whose default handling starts a loop of the system's own.
const struct {
    const char *name;
    WPARAM command;
} kLoopCommands[] = {{"SC_MOVE", SC_MOVE},
                     {"SC_MOVE from the caption", SC_MOVE | HTCAPTION},
                     {"SC_SIZE", SC_SIZE},
                     {"SC_KEYMENU", SC_KEYMENU},
                     {"SC_MOUSEMENU", SC_MOUSEMENU | HTSYSMENU}};

TEST_F(RemoverWindowTest, ASystemCommandAnotherProgramSendsStartsNoLoopWhileTheEngineWorks) {
    for (const auto &sent : kLoopCommands) {
        // -1: the idle window. The system's default handling runs the loop but in the engine.
        for (int moment = -1; moment <= kAtResult; ++moment) {
            SCOPED_TRACE(::testing::Message() << sent.name << " at " << moment);
            FreshMachine();
            sim::DefineDialog(IDD_REMOVER, kRemoverControls);
            InstallFirstTitle();
            sim::ScriptMessageBoxAnswer(IDYES);
            auto send = [&sent](HWND) {
                sim::SendFromElsewhereAt(sim::Now(), WM_SYSCOMMAND, sent.command);
            };
            std::vector<Step> steps = RemoveFirstTitleAndClose();
            if (moment < 0) {
                steps.insert(steps.begin(), send);
            } else {
                ActAt(static_cast<Moment>(moment), send);
            }
            Run(steps);
            ASSERT_EQ(sim::SentFromElsewhere().size(), 1u);
            EXPECT_NE(sim::SentFromElsewhere()[0].answered, sim::kNotAnswered);
            EXPECT_EQ(sim::SystemLoops().size(), moment == kWhileRemoving ? 0u : 1u);
            ASSERT_EQ(sim::MessageBoxes().size(), 2u);
            EXPECT_EQ(sim::MessageBoxes()[1].text, remover_result(16));
        }
    }
}

TEST_F(RemoverWindowTest, WhileTheEngineWorksOnlyThePersonsOwnPressesStartTheSystemsLoops) {
    struct {
        const char *name;
        void (*act)(HWND);
        std::vector<WPARAM> loops; // the commands of the loops started
    } cases[] = {
        {"a press on the caption",
         [](HWND d) { sim::PressOnFrame(d, HTCAPTION); },
         {SC_MOVE | HTCAPTION}},
        {"a press on the icon",
         [](HWND d) { sim::PressOnFrame(d, HTSYSMENU); },
         {SC_MOUSEMENU | HTSYSMENU}},
        // GetKeyState says the button is down, but the command comes from another program.
        {"a command sent while the person holds the button on the caption",
         [](HWND d) {
             sim::PressOnFrame(d, HTCAPTION, false);
             sim::SendFromElsewhereAt(sim::Now() + 50, WM_SYSCOMMAND, SC_KEYMENU);
         },
         {SC_MOVE | HTCAPTION}},
        {"presses another program posts",
         [](HWND d) {
             sim::PostElsewhere(d, WM_NCLBUTTONDOWN, HTCAPTION, 0);
             sim::PostElsewhere(d, WM_NCLBUTTONDOWN, HTSYSMENU, 0);
             sim::PostElsewhere(d, WM_SYSCOMMAND, SC_MOVE, 0);
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        sim::DefineDialog(IDD_REMOVER, kRemoverControls);
        InstallFirstTitle();
        sim::ScriptMessageBoxAnswer(IDYES);
        ActAt(kWhileRemoving, c.act);
        Run(RemoveFirstTitleAndClose());
        std::vector<WPARAM> loops;
        for (const sim::SystemLoop &loop : sim::SystemLoops()) {
            loops.push_back(loop.command);
            EXPECT_TRUE(loop.buttonDown);
        }
        EXPECT_EQ(loops, c.loops);
        ASSERT_EQ(sim::MessageBoxes().size(), 2u);
        EXPECT_EQ(sim::MessageBoxes()[1].text, remover_result(16));
    }
}

TEST_F(RemoverWindowTest, TheCloseBoxIsGreyedWhileTheEngineWorksAndOnlyThen) {
    std::vector<UINT> states; // at the question, in the engine, at the result
    bool acted = false;
    InstallFirstTitle();
    sim::ScriptMessageBoxAnswer(IDYES);
    OnEachCall([&states, &acted](const sim::Call &call) {
        HWND dialog = sim::LastDialog();
        if (call.name == "MessageBoxA") {
            states.push_back(sim::SystemMenuItemState(dialog, SC_CLOSE));
        } else if (call.name == "RemoveDirectoryA" && !acted) {
            acted = true;
            states.push_back(sim::SystemMenuItemState(dialog, SC_CLOSE));
            // The person presses the greyed close box.
            sim::PressOnFrame(dialog, HTCLOSE);
        }
    });
    Run({[](HWND dialog) {
             EXPECT_EQ(sim::SystemMenuItemState(dialog, SC_CLOSE), static_cast<UINT>(MF_ENABLED));
             Select(dialog, kFirstTitleLine);
             Press(dialog);
         },
         [](HWND dialog) {
             EXPECT_TRUE(sim::WindowExists(dialog));
             EXPECT_EQ(sim::SystemMenuItemState(dialog, SC_CLOSE), static_cast<UINT>(MF_ENABLED));
             // Once the window is idle again, the close box closes it.
             sim::PressOnFrame(dialog, HTCLOSE);
         }});
    EXPECT_EQ(states, (std::vector<UINT>{MF_ENABLED, MF_GRAYED, MF_ENABLED}));
    EXPECT_FALSE(sim::WindowExists(sim::LastDialog()));
    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::MessageBoxes()[1].text, remover_result(16));
}

} // namespace
