// Registry links, which any user can make below HKEY_CURRENT_USER, as the remover meets them:
// what opens, what a deletion through one deletes, and how the link itself goes; and how a
// value's type is answered.
#include "scratch.h"

#include <string>

namespace {

const DWORD kLinkType = 6; // REG_LINK

class RegistryLinks : public Scratch {
  protected:
    void SetUp() override {
        Scratch::SetUp();
        MakeSubkey("Target");
        MakeSubkey("Target\\Child");
        HKEY target;
        ASSERT_EQ(RegOpenKeyExA(key_, "Target", 0, KEY_ALL_ACCESS, &target), ERROR_SUCCESS);
        RegSetValueExA(target, "tv", 0, REG_SZ, reinterpret_cast<const BYTE *>("y"), 2);
        RegCloseKey(target);
        link_target_ = UserHivePath() + L"\\Software\\ConformanceScratch\\Target";
        HKEY link;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExW(key_, L"Link", 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS,
                                  nullptr, &link, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
        EXPECT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, kLinkType,
                                 reinterpret_cast<const BYTE *>(link_target_.c_str()),
                                 static_cast<DWORD>(link_target_.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(link);
    }

    void TearDown() override {
        HKEY link;
        if (RegOpenKeyExA(key_, "Link", REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &link) ==
            ERROR_SUCCESS) {
            RegDeleteKeyA(link, "");
            RegCloseKey(link);
        }
        RegDeleteKeyA(key_, "Target\\Child");
        Scratch::TearDown();
    }

    // The native name of HKEY_CURRENT_USER: the HKEY_USERS subkey that holds the scratch key.
    static std::wstring UserHivePath() {
        char name[MAX_PATH];
        for (DWORD i = 0;; ++i) {
            DWORD length = MAX_PATH;
            if (RegEnumKeyExA(HKEY_USERS, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                ADD_FAILURE() << "no HKEY_USERS subkey holds the scratch key";
                return L"";
            }
            HKEY probe;
            if (RegOpenKeyExA(HKEY_USERS, (std::string(name) + "\\" + kScratchKey).c_str(), 0,
                              KEY_READ, &probe) == ERROR_SUCCESS) {
                RegCloseKey(probe);
                wchar_t wide[MAX_PATH];
                MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
                return std::wstring(L"\\Registry\\User\\") + wide;
            }
        }
    }

    struct Shape {
        LONG opened;
        DWORD subkeys, values;
        std::string first_subkey;
        LONG link_value;
        DWORD link_value_type, link_value_size;
    };

    Shape Open(const char *path, DWORD options) {
        Shape shape = {};
        HKEY key;
        shape.opened = RegOpenKeyExA(key_, path, options, KEY_READ, &key);
        if (shape.opened != ERROR_SUCCESS) {
            return shape;
        }
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &shape.subkeys, nullptr, nullptr,
                         &shape.values, nullptr, nullptr, nullptr, nullptr);
        char name[MAX_PATH];
        DWORD length = MAX_PATH;
        if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS) {
            shape.first_subkey = name;
        }
        BYTE data[MAX_PATH * 2];
        shape.link_value_size = sizeof data;
        shape.link_value = RegQueryValueExA(key, "SymbolicLinkValue", nullptr,
                                            &shape.link_value_type, data, &shape.link_value_size);
        RegCloseKey(key);
        return shape;
    }

    bool Exists(const char *path, DWORD options = 0) {
        return Open(path, options).opened == ERROR_SUCCESS;
    }

    std::wstring link_target_;
};

// Opened plainly, a link is its target; with REG_OPTION_OPEN_LINK it is the link: no subkeys,
// one value of type REG_LINK holding the target's native name in UTF-16, unconverted.
TEST_F(RegistryLinks, LinkOpensAsItsTargetUnlessOpenedAsLink) {
    Shape plain = Open("Link", 0);
    ASSERT_EQ(plain.opened, ERROR_SUCCESS);
    EXPECT_EQ(plain.subkeys, 1u);
    EXPECT_EQ(plain.values, 1u);
    EXPECT_EQ(plain.first_subkey, "Child");
    EXPECT_EQ(plain.link_value, ERROR_FILE_NOT_FOUND);

    Shape link = Open("Link", REG_OPTION_OPEN_LINK);
    ASSERT_EQ(link.opened, ERROR_SUCCESS);
    EXPECT_EQ(link.subkeys, 0u);
    EXPECT_EQ(link.values, 1u);
    EXPECT_EQ(link.first_subkey, "");
    EXPECT_EQ(link.link_value, ERROR_SUCCESS);
    EXPECT_EQ(link.link_value_type, kLinkType);
    EXPECT_EQ(link.link_value_size, link_target_.size() * sizeof(wchar_t));

    // A plain key opened as a link is itself.
    Shape target = Open("Target", REG_OPTION_OPEN_LINK);
    EXPECT_EQ(target.subkeys, 1u);
    EXPECT_EQ(target.link_value, ERROR_FILE_NOT_FOUND);
}

// REG_OPTION_OPEN_LINK concerns the last key of the path only: a link before it is followed.
TEST_F(RegistryLinks, LinkInsideAPathIsAlwaysFollowed) {
    for (DWORD options : {DWORD{0}, DWORD{REG_OPTION_OPEN_LINK}}) {
        SCOPED_TRACE(options);
        Shape child = Open("Link\\Child", options);
        EXPECT_EQ(child.opened, ERROR_SUCCESS);
        EXPECT_EQ(child.subkeys, 0u);
        EXPECT_EQ(child.link_value, ERROR_FILE_NOT_FOUND);
    }
}

// RegDeleteKeyA through a link deletes the target's keys and leaves the link, then dangling.
TEST_F(RegistryLinks, DeletingByPathThroughALinkDeletesTheTarget) {
    const std::string link = std::string(kScratchKey) + "\\Link";
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, link.c_str()), ERROR_ACCESS_DENIED); // has Child
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, (link + "\\Child").c_str()), ERROR_SUCCESS);
    EXPECT_FALSE(Exists("Target\\Child"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, link.c_str()), ERROR_SUCCESS);
    EXPECT_FALSE(Exists("Target"));
    EXPECT_EQ(Open("Link", 0).opened, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Exists("Link", REG_OPTION_OPEN_LINK));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, link.c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Exists("Link", REG_OPTION_OPEN_LINK));
}

// The link itself goes by deleting its own key, opened as a link, by an empty path.
TEST_F(RegistryLinks, LinkItselfIsDeletedThroughItsOwnKey) {
    HKEY link;
    ASSERT_EQ(RegOpenKeyExA(key_, "Link", REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &link),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(link, ""), ERROR_SUCCESS);
    RegCloseKey(link);
    EXPECT_FALSE(Exists("Link", REG_OPTION_OPEN_LINK));
    EXPECT_TRUE(Exists("Target"));
    EXPECT_TRUE(Exists("Target\\Child"));
}

TEST_F(RegistryLinks, KeyWithSubkeysIsNotDeleted) {
    EXPECT_EQ(RegDeleteKeyA(key_, "Target"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Exists("Target\\Child"));
}

// RegQueryValueExA gives each value's type; text comes back with its terminator, added when the
// value was stored without one.
TEST_F(RegistryLinks, ValueTypesAreAnswered) {
    const struct {
        const char *name;
        DWORD type;
        std::string data;
        DWORD size;
    } cases[] = {
        {"sz", REG_SZ, std::string("C:\\P\0", 5), 5},
        {"sz unterminated", REG_SZ, "C:\\P", 5},
        {"expand", REG_EXPAND_SZ, std::string("%P%\0", 4), 4},
        {"binary", REG_BINARY, "C:\\P", 4},
        {"dword", REG_DWORD, std::string("\1\0\0\0", 4), 4},
        {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetBytes(c.name, c.type, c.data);
        DWORD type = ~0u;
        BYTE data[MAX_PATH];
        DWORD size = MAX_PATH;
        EXPECT_EQ(RegQueryValueExA(key_, c.name, nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        if (c.type == REG_SZ || c.type == REG_EXPAND_SZ) {
            EXPECT_EQ(data[size - 1], 0);
        }
    }
}

} // namespace

namespace {

typedef LONG(WINAPI *DeleteOpenKey)(HKEY key); // ntdll's NtDeleteKey
const LONG kStatusSuccess = 0;
const LONG kStatusAccessDenied = static_cast<LONG>(0xC0000022);
const REGSAM kDeleteAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | DELETE;

// A key deleted through the handle that opened it (NtDeleteKey, which the NT family's ntdll
// has): the very key that handle opened, whatever has its name by then.
class DeleteThroughHandle : public RegistryLinks {
  protected:
    static DeleteOpenKey Delete() {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll == nullptr
                   ? nullptr
                   : reinterpret_cast<DeleteOpenKey>(GetProcAddress(ntdll, "NtDeleteKey"));
    }
    HKEY OpenKey(const char *path, DWORD options, REGSAM access) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(key_, path, options, access, &key), ERROR_SUCCESS) << path;
        return key;
    }
    // What the handle's deletion answers; the handle is closed.
    LONG DeleteAndClose(HKEY key) {
        LONG status = Delete()(key);
        RegCloseKey(key);
        return status;
    }
};

// A key with subkeys is refused, and so is a handle without DELETE; a plain key goes, and its
// handle then answers that it is deleted, while another deletion through it does nothing.
TEST_F(DeleteThroughHandle, OpenKeyIsDeletedThroughItsHandle) {
    ASSERT_NE(Delete(), nullptr);
    EXPECT_EQ(DeleteAndClose(OpenKey("Target", 0, kDeleteAccess)), kStatusAccessDenied);
    EXPECT_TRUE(Exists("Target\\Child"));
    EXPECT_EQ(DeleteAndClose(OpenKey("Target\\Child", 0, KEY_QUERY_VALUE)), kStatusAccessDenied);
    EXPECT_TRUE(Exists("Target\\Child"));

    HKEY child = OpenKey("Target\\Child", 0, kDeleteAccess);
    EXPECT_EQ(Delete()(child), kStatusSuccess);
    EXPECT_FALSE(Exists("Target\\Child"));
    DWORD subkeys = 0;
    EXPECT_EQ(RegQueryInfoKeyA(child, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(DeleteAndClose(child), kStatusSuccess);
    EXPECT_TRUE(Exists("Target"));
}

// A link opened as itself goes alone; and a handle whose key another program deleted and put a
// link in the place of deletes nothing: neither the link nor its target.
TEST_F(DeleteThroughHandle, LinkGoesAloneAndAReplacedKeyTakesNothingWithIt) {
    ASSERT_NE(Delete(), nullptr);
    EXPECT_EQ(DeleteAndClose(OpenKey("Link", REG_OPTION_OPEN_LINK, kDeleteAccess)), kStatusSuccess);
    EXPECT_FALSE(Exists("Link", REG_OPTION_OPEN_LINK));
    EXPECT_TRUE(Exists("Target\\Child"));

    MakeSubkey("Sous");
    HKEY checked = OpenKey("Sous", REG_OPTION_OPEN_LINK, kDeleteAccess);
    ASSERT_EQ(RegDeleteKeyA(key_, "Sous"), ERROR_SUCCESS);
    HKEY link;
    ASSERT_EQ(RegCreateKeyExW(key_, L"Sous", 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS,
                              nullptr, &link, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(link, L"SymbolicLinkValue", 0, kLinkType,
                   reinterpret_cast<const BYTE *>(link_target_.c_str()),
                   static_cast<DWORD>(link_target_.size() * sizeof(wchar_t)));
    RegCloseKey(link);
    EXPECT_EQ(DeleteAndClose(checked), kStatusSuccess);
    EXPECT_EQ(Open("Sous", REG_OPTION_OPEN_LINK).link_value, ERROR_SUCCESS) << "the link stays";
    EXPECT_TRUE(Exists("Target\\Child"));
    EXPECT_EQ(DeleteAndClose(OpenKey("Sous", REG_OPTION_OPEN_LINK, kDeleteAccess)), kStatusSuccess);
}

} // namespace
