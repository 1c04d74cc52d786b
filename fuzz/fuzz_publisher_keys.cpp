// The publisher's keys from any subkeys (names of any bytes, zeros first, 255 characters and more),
// under each ANSI code page, with enumerations and allocations failing anywhere and keys put
// in place between the count and the enumeration.
#include "sysprobe/publisher_keys.h"

#include "fuzz_machine.h"

#include <algorithm>
#include <cstring>

namespace {

const std::string kPublisherKey = "Software\\Lu Vareno";

// Another program at work: after the count, on the first allocation, these keys come.
struct LateKeys {
    std::vector<std::string> names;
    bool counted = false;
};

void AddKeysAfterTheCount(void *context, const sim::Call &call) {
    LateKeys &late = *static_cast<LateKeys *>(context);
    if (call.name == "RegQueryInfoKeyA") {
        late.counted = true;
    } else if (call.name == "HeapAlloc" && late.counted) {
        late.counted = false;
        for (const std::string &name : late.names) {
            sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey + "\\" + name);
        }
        late.names.clear();
    }
}

// A name as the ANSI call gives it: up to its first zero byte.
std::string AsText(const std::string &name) {
    return name.substr(0, name.find('\0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    sim::Reset();
    const UINT codePages[] = {1252, 932, 65001};
    sim::SetAnsiCodePage(codePages[in.ConsumeIntegralInRange<int>(0, 2)]);
    sim::EnumerateRegKeysInCreationOrder(in.ConsumeBool());
    bool keyExists = in.ConsumeIntegralInRange<int>(0, 15) != 0;
    if (keyExists) {
        sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey);
    }
    int keys = in.ConsumeIntegralInRange<int>(0, 40);
    for (int i = 0; i < keys && keyExists; ++i) {
        sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey + "\\" + KeyName(in));
    }
    bool failures = false;
    int scripted = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < scripted; ++i) {
        failures = true;
        DWORD index = in.ConsumeIntegralInRange<DWORD>(0, 45);
        LONG error = Pick<LONG>(in, {ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS, ERROR_ACCESS_DENIED});
        sim::FailCall("RegEnumKeyExA", sim::KeyName(HKEY_CURRENT_USER, kPublisherKey), error,
                      std::to_string(index));
    }
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        failures = true;
        sim::FailHeapAllocationAfter(in.ConsumeIntegralInRange<int>(0, 90));
    }
    LateKeys late;
    bool raced = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    if (raced) {
        int later = in.ConsumeIntegralInRange<int>(1, 3);
        for (int i = 0; i < later; ++i) {
            late.names.push_back(KeyName(in));
        }
        sim::OnCall(AddKeysAfterTheCount, &late);
    }
    std::vector<std::string> before = sim::RegSubkeys(HKEY_CURRENT_USER, kPublisherKey);

    StringList list;
    bool listed = ListPublisherKeys(list);
    sim::OnCall(nullptr); // late lives no longer than this input

    std::vector<std::string> after = sim::RegSubkeys(HKEY_CURRENT_USER, kPublisherKey);
    REQUIRE(listed == (keyExists && !before.empty()));
    REQUIRE(list.Count() >= 0 && list.Count() <= static_cast<int>(before.size()));
    // Every text is whole within its block (the sanitizer checks the reads) and is the text of
    // a key that exists.
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) {
        std::string text(list.At(i), std::strlen(list.At(i)));
        texts.push_back(text);
        REQUIRE(std::any_of(after.begin(), after.end(),
                            [&](const std::string &name) { return AsText(name) == text; }));
        HeapFree(GetProcessHeap(), 0, list.At(i));
    }
    list.Clear();
    // Left alone, every name is read, whatever its bytes or the code page.
    if (!failures && !raced) {
        std::vector<std::string> expected;
        for (const std::string &name : before) {
            expected.push_back(AsText(name));
        }
        REQUIRE(texts == expected);
    }
    RequireClean();
    return 0;
}
