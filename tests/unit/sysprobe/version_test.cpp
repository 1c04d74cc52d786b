// The Windows version line, over versions the simulation reports.
#include "sysprobe/version.h"

#include "sim_test.h"

#include <cstring>

namespace {

// A version record: what GetVersionExA reports, and whether it knows the extended record.
struct Machine {
    DWORD platform, major, minor, build;
    const char *csd;
    BYTE productType;
    WORD suite;
    bool extended;
};

OSVERSIONINFOEXA Record(const Machine &m) {
    OSVERSIONINFOEXA record;
    std::memset(&record, 0, sizeof record);
    record.dwPlatformId = m.platform;
    record.dwMajorVersion = m.major;
    record.dwMinorVersion = m.minor;
    record.dwBuildNumber = m.build;
    std::strcpy(record.szCSDVersion, m.csd);
    record.wProductType = m.productType;
    record.wSuiteMask = m.suite;
    return record;
}

const DWORD NT = VER_PLATFORM_WIN32_NT;
const DWORD W95 = VER_PLATFORM_WIN32_WINDOWS;

struct Case {
    const char *name;
    Machine machine;
    const char *text;
    WindowsVersionCode code;
};

const Case kExtendedCases[] = {
    {"xp home",
     {NT, 5, 1, 2600, "Service Pack 2", 1, 0x0300, true},
     "Windows Xp Home Edition Service Pack 2 (Build 2600) ",
     8},
    {"xp professional",
     {NT, 5, 1, 2600, "Service Pack 3", 1, 0x0100, true},
     "Windows Xp Professional Service Pack 3 (Build 2600) ",
     8},
    {"nt4 workstation",
     {NT, 4, 0, 1381, "Service Pack 6", 1, 0, true},
     "Windows Nt 4.0 Professional Version 4.0 Service Pack 6 (Build 1381) ",
     6},
    {"nt4 workstation personal bit",
     {NT, 4, 0, 1381, "", 1, 0x0200, true},
     "Windows Nt 4.0 Home Edition Version 4.0  (Build 1381) ",
     6},
    {"nt4 enterprise",
     {NT, 4, 0, 1381, "Service Pack 6", 3, 0x0002, true},
     "Windows Nt 4.0 Advanced Server Version 4.0 Service Pack 6 (Build 1381) ",
     6},
    {"2000 enterprise",
     {NT, 5, 0, 2195, "Service Pack 4", 3, 0x0002, true},
     "Windows 2000 Enterprise Server Service Pack 4 (Build 2195) ",
     7},
    {"2000 domain controller",
     {NT, 5, 0, 2195, "Service Pack 4", 2, 0x0002, true},
     "Windows 2000 Service Pack 4 (Build 2195) ",
     7},
    {"net web server",
     {NT, 5, 2, 3790, "", 3, 0x0400, true},
     "Windows .Net Web Server  (Build 3790) ",
     9},
    {"net blade plus another bit",
     {NT, 5, 2, 3790, "", 3, 0x0410, true},
     "Windows .Net Server  (Build 3790) ",
     9},
    {"datacenter before enterprise",
     {NT, 5, 2, 3790, "Service Pack 1", 3, 0x0082, true},
     "Windows .Net DataCenter Server Service Pack 1 (Build 3790) ",
     9},
    {"5.2 workstation has no name",
     {NT, 5, 2, 3790, "Service Pack 2", 1, 0, true},
     "Professional Service Pack 2 (Build 3790) ",
     0},
    {"vista workstation has no name",
     {NT, 6, 0, 6002, "Service Pack 2", 1, 0x0100, true},
     "Professional Service Pack 2 (Build 6002) ",
     0},
    {"build shows its low 16 bits",
     {NT, 5, 1, 0x0A280A28, "", 1, 0, true},
     "Windows Xp Professional  (Build 2600) ",
     8},
    {"95", {W95, 4, 0, 950, "", 0, 0, true}, "Windows 95 ", 2},
    {"95 osr2 with C", {W95, 4, 0, 1111, " C", 0, 0, true}, "Windows 95 OSR2 ", 2},
    {"95 osr2 with B", {W95, 4, 0, 1111, " B", 0, 0, true}, "Windows 95 OSR2 ", 2},
    {"95 lower-case c is no mark", {W95, 4, 0, 1111, " c", 0, 0, true}, "Windows 95 ", 2},
    {"98", {W95, 4, 10, 1998, " ", 0, 0, true}, "Windows 98 ", 3},
    {"98 second edition", {W95, 4, 10, 2222, " A ", 0, 0, true}, "Windows 98 SE ", 3},
    {"me", {W95, 4, 90, 3000, " ", 0, 0, true}, "Windows ME ", 4},
    {"unknown 95 line", {W95, 4, 3, 0, "", 0, 0, true}, "", 0},
    {"win32s", {VER_PLATFORM_WIN32s, 3, 10, 0, "", 0, 0, true}, "Windows 3.1", 1},
};

class DescribeWindowsVersionTest : public SimTest {
  protected:
    bool Describe(WindowsVersionCode *code) {
        std::memset(text_, 'x', sizeof text_);
        *code = -1;
        return DescribeWindowsVersion(text_, code);
    }
    char text_[MAX_PATH];
};

TEST_F(DescribeWindowsVersionTest, DescribesEachFamilyAndEdition) {
    for (const Case &c : kExtendedCases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::SetVersion(Record(c.machine), c.machine.extended);
        WindowsVersionCode code;
        EXPECT_TRUE(Describe(&code));
        EXPECT_STREQ(text_, c.text);
        EXPECT_EQ(code, c.code);
    }
}

// Systems that know only the plain record: the edition comes from the registry.
struct RegistryCase {
    const char *name;
    Machine machine;
    const char *productType; // null: no value
    const char *text;
    WindowsVersionCode code;
};

const RegistryCase kRegistryCases[] = {
    {"nt4 server word in mixed case",
     {NT, 4, 0, 1381, "Service Pack 6", 0, 0, false},
     "LanManNt",
     "Windows Nt 4.0 Server Version 4.0 Service Pack 6 (Build 1381) ",
     6},
    {"nt4 workstation",
     {NT, 4, 0, 1381, "Service Pack 3", 0, 0, false},
     "WinNT",
     "Windows Nt 4.0 Professional Version 4.0 Service Pack 3 (Build 1381) ",
     6},
    {"nt 3.51 advanced server",
     {NT, 3, 51, 1057, "Service Pack 5", 0, 0, false},
     "SERVERNT",
     "Windows Nt 3.51 Advanced Server Version 3.51 Service Pack 5 (Build 1057) ",
     5},
    {"unknown word",
     {NT, 4, 0, 1381, "", 0, 0, false},
     "Terminal",
     "Windows Nt 4.0 Version 4.0  (Build 1381) ",
     6},
    {"2000 without the extended record",
     {NT, 5, 0, 2195, "", 0, 0, false},
     "WinNT",
     "Windows 2000 Professional  (Build 2195) ",
     7},
};

TEST_F(DescribeWindowsVersionTest, PlainRecordTakesTheEditionFromTheRegistry) {
    for (const RegistryCase &c : kRegistryCases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::SetVersion(Record(c.machine), false);
        sim::SetRegString(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                          "ProductType", c.productType);
        WindowsVersionCode code;
        EXPECT_TRUE(Describe(&code));
        EXPECT_STREQ(text_, c.text);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(sim::CallSequence({"GetVersionExA"}),
                  (std::vector<std::string>{"GetVersionExA 156", "GetVersionExA 148"}));
    }
}

TEST_F(DescribeWindowsVersionTest, ExtendedRecordNeverReadsTheRegistry) {
    sim::SetRegString(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                      "ProductType", "LANMANNT");
    WindowsVersionCode code;
    EXPECT_TRUE(Describe(&code));
    EXPECT_EQ(sim::CountCalls("RegOpenKeyExA"), 0);
    EXPECT_EQ(sim::CallSequence({"GetVersionExA"}), std::vector<std::string>{"GetVersionExA 156"});
}

TEST_F(DescribeWindowsVersionTest, FailuresLeaveAnEmptyTextAndCodeZero) {
    const Machine nt4 = {NT, 4, 0, 1381, "Service Pack 6", 0, 0, false};
    const std::string options = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
    struct Failure {
        const char *name;
        void (*arrange)(const Machine &, const std::string &);
    } failures[] = {
        {"both queries fail",
         [](const Machine &, const std::string &) { sim::FailVersionQueries(); }},
        {"unknown platform",
         [](const Machine &m, const std::string &) {
             Machine other = m;
             other.platform = 3;
             sim::SetVersion(Record(other), true);
         }},
        {"options key missing",
         [](const Machine &m, const std::string &) { sim::SetVersion(Record(m), false); }},
        {"options key refused",
         [](const Machine &m, const std::string &key) {
             sim::SetVersion(Record(m), false);
             sim::SetRegString(HKEY_LOCAL_MACHINE, key, "ProductType", "WinNT");
             sim::FailCall("RegOpenKeyExA", sim::KeyName(HKEY_LOCAL_MACHINE, key),
                           ERROR_ACCESS_DENIED);
         }},
        {"product type missing",
         [](const Machine &m, const std::string &key) {
             sim::SetVersion(Record(m), false);
             sim::CreateRegKey(HKEY_LOCAL_MACHINE, key);
         }},
        {"product type longer than 260 bytes",
         [](const Machine &m, const std::string &key) {
             sim::SetVersion(Record(m), false);
             sim::SetRegString(HKEY_LOCAL_MACHINE, key, "ProductType", std::string(260, 'W'));
         }},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.name);
        sim::Reset();
        f.arrange(nt4, options);
        WindowsVersionCode code;
        EXPECT_FALSE(Describe(&code));
        EXPECT_STREQ(text_, "");
        EXPECT_EQ(code, 0);
        EXPECT_EQ(sim::OpenRegKeys(), 0);
    }
}

// The value's type is not asked for: 260 bytes of data with no terminator (binary data here,
// since text comes with one) are read without reading past them.
TEST_F(DescribeWindowsVersionTest, ProductTypeOfExactly260BytesWithoutTerminatorIsRead) {
    sim::SetVersion(Record({NT, 4, 0, 1381, "", 0, 0, false}), false);
    sim::SetRegValue(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                     "ProductType", REG_BINARY, std::string(260, 'W'));
    WindowsVersionCode code;
    EXPECT_TRUE(Describe(&code));
    EXPECT_STREQ(text_, "Windows Nt 4.0 Version 4.0  (Build 1381) ");
}

TEST_F(DescribeWindowsVersionTest, LongestDescriptionFitsItsBuffer) {
    std::string csd(127, 'S');
    Machine longest = {NT, 3, 51, 0xFFFF, "", 3, VER_SUITE_DATACENTER, true};
    OSVERSIONINFOEXA record = Record(longest);
    std::memcpy(record.szCSDVersion, csd.c_str(), 128);
    sim::SetVersion(record, true);
    WindowsVersionCode code;
    EXPECT_TRUE(Describe(&code));
    EXPECT_EQ(std::strlen(text_), 189u);
    EXPECT_LT(std::strlen(text_), static_cast<size_t>(kVersionTextSize));
}

} // namespace
