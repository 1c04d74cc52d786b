// The whole report and its copy from any machine: every line filled from arbitrary answers,
// then copied, with the clipboard refusing or not. The copy has exactly the report's lines,
// each ending in CR LF, one a title key, the values as the window shows them.
#include "sysprobe/report_copy.h"
#include "sysprobe/resource.h"
#include "sysprobe/window.h"

#include "fuzz_machine.h"
#include "report_machine.h"

#include <cstring>
#include <iterator>

namespace {

const size_t kFieldLines = std::size(kReportLines);

std::string OnOneLine(std::string text) {
    for (char &c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    REQUIRE(start == text.size()); // the last line ends in CR LF too
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    sim::Reset();
    SetUpReportMachine();

    OSVERSIONINFOEXA record;
    std::string raw = in.ConsumeBytesAsString(sizeof record);
    raw.resize(sizeof record, '\r');
    std::memcpy(&record, raw.data(), sizeof record);
    record.dwPlatformId = Pick<DWORD>(in, {0, 1, 2});
    sim::SetVersion(record, in.ConsumeBool());
    sim::SetProcessors(1, in.ConsumeIntegral<ULONG>());
    sim::SetPhysicalMemory(in.ConsumeIntegral<ULONGLONG>());
    sim::SetWaveOutDevices(in.ConsumeIntegralInRange<UINT>(0, 2));
    if (in.ConsumeBool()) { // or the report machine's own
        SetAnyValue(in, HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir");
    }
    sim::SetDiskFreeBytes('C', in.ConsumeIntegral<ULONGLONG>());
    sim::ScriptDisplayModeAnswer(1024, 768, 32, in.ConsumeIntegral<LONG>());
    sim::ScriptDisplayModeAnswer(1024, 768, 16, in.ConsumeIntegral<LONG>());
    int keys = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < keys; ++i) {
        sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kPublisherKey) + "\\" + KeyName(in));
    }
    size_t subkeys = sim::RegSubkeys(HKEY_CURRENT_USER, kPublisherKey).size();
    int refusal = in.ConsumeIntegralInRange<int>(0, 7);

    HWND dialog = OpenReport();
    REQUIRE(dialog != nullptr);
    std::vector<std::string> items = sim::ListItems(dialog, IDC_PUBLISHER_KEYS);
    REQUIRE(items.size() == subkeys); // every key is listed
    REQUIRE(sim::LiveHeapBlocks() == 0);

    sim::HoldClipboardElsewhere(refusal == 1);
    sim::FailSetClipboardData(refusal == 2);
    sim::FailGlobalAllocation(refusal == 3);
    CopyProbeReport(dialog);

    REQUIRE(sim::HasClipboardText() == (refusal < 1 || refusal > 3));
    if (sim::HasClipboardText()) {
        std::string bytes = sim::ClipboardBytes();
        REQUIRE(!bytes.empty() && bytes.back() == '\0');
        std::string text = bytes.substr(0, bytes.size() - 1);
        REQUIRE(text.find('\0') == std::string::npos);
        std::vector<std::string> lines = SplitLines(text);
        REQUIRE(lines.size() == 1 + kFieldLines + 1 + items.size());
        REQUIRE(lines[0] == "Testeur");
        for (size_t i = 0; i < kFieldLines; ++i) {
            const ReportLine &line = kReportLines[i];
            std::string value = OnOneLine(sim::ControlText(dialog, line.id));
            REQUIRE(lines[1 + i] == std::string(line.label) + (value.empty() ? "" : " ") + value +
                                        (line.unit ? std::string(" ") + line.unit : ""));
        }
        REQUIRE(lines[1 + kFieldLines] == kReportKeysLabel);
        for (size_t i = 0; i < items.size(); ++i) {
            REQUIRE(lines[2 + kFieldLines + i] == "  " + OnOneLine(items[i]));
        }
        for (const std::string &line : lines) {
            REQUIRE(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos);
        }
    }
    RequireClean();
    return 0;
}
