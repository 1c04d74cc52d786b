// The version line from any version record (texts without terminators included), with either
// form of the query failing or not, and a ProductType value of any type and size.
#include "sysprobe/version.h"

#include "fuzz_machine.h"

#include <cstring>

namespace {

const char kProductOptions[] = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    sim::Reset();

    OSVERSIONINFOEXA record;
    std::string raw = in.ConsumeBytesAsString(sizeof record);
    raw.resize(sizeof record, '\xAB'); // no terminator anywhere unless the input gives one
    std::memcpy(&record, raw.data(), sizeof record);
    // Steered towards the families and versions the rules name, so most inputs reach them.
    record.dwPlatformId = Pick<DWORD>(in, {0, 1, 2});
    record.dwMajorVersion = Pick<DWORD>(in, {3, 4, 5, 6, 10});
    record.dwMinorVersion = Pick<DWORD>(in, {0, 1, 2, 10, 51, 90});
    record.wProductType = Pick<BYTE>(in, {1, 2, 3});
    record.wSuiteMask = Pick<WORD>(in, {0, 0x0002, 0x0080, 0x0082, 0x0200, 0x0400, 0x0410});
    sim::SetVersion(record, in.ConsumeBool());
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
        sim::FailVersionQueries();
    }
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: // no ProductOptions key
        break;
    case 1:
        sim::CreateRegKey(HKEY_LOCAL_MACHINE, kProductOptions);
        sim::FailCall("RegOpenKeyExA", sim::KeyName(HKEY_LOCAL_MACHINE, kProductOptions),
                      ERROR_ACCESS_DENIED);
        break;
    case 2:
        sim::SetRegString(HKEY_LOCAL_MACHINE, kProductOptions, "ProductType",
                          PickText(in, {"WINNT", "LanmanNt", "SERVERNT", "winnt "}));
        break;
    default:
        SetAnyValue(in, HKEY_LOCAL_MACHINE, kProductOptions, "ProductType");
        break;
    }

    // Exactly the room the description may take: a byte more would be out of bounds.
    std::vector<char> text(kVersionTextSize, '\x55');
    WindowsVersionCode code = -1;
    bool described = DescribeWindowsVersion(text.data(), &code);

    REQUIRE(std::memchr(text.data(), '\0', text.size()) != nullptr);
    REQUIRE(code >= kVersionUnknown && code <= kVersionWindowsNet);
    if (!described) {
        REQUIRE(text[0] == '\0' && code == kVersionUnknown);
    }
    RequireClean();
    return 0;
}
