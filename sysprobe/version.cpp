// The Windows version line: the version query turned into name, edition and build.
#include "sysprobe/version.h"

#include "common/text.h"

namespace {

const DWORD kPlainRecordSize = 148;
const DWORD kExtendedRecordSize = 156;
const int kProductTypeSize = 260;
const DWORD kBuildMask = 0xFFFF;

// The edition word of an NT system, from the extended record.
void AppendExtendedEdition(const OSVERSIONINFOEXA &version, char *text, int &length,
                           WindowsVersionCode *code) {
    DWORD major = version.dwMajorVersion;
    DWORD minor = version.dwMinorVersion;
    WORD suite = version.wSuiteMask;
    if (version.wProductType == VER_NT_WORKSTATION) {
        if (major == 5 && minor == 1) {
            *code = kVersionWindowsXp;
            length += AppendText(text + length, "Windows Xp ");
        }
        length += AppendText(text + length,
                             (suite & VER_SUITE_PERSONAL) ? "Home Edition " : "Professional ");
    } else if (version.wProductType == VER_NT_SERVER) {
        if (major == 5 && minor == 2) {
            *code = kVersionWindowsNet;
            length += AppendText(text + length, "Windows .Net ");
        }
        const char *edition = "Server ";
        if (suite & VER_SUITE_DATACENTER) {
            edition = "DataCenter Server ";
        } else if ((suite & VER_SUITE_ENTERPRISE) && major == 4) {
            edition = "Advanced Server ";
        } else if (suite & VER_SUITE_ENTERPRISE) {
            edition = "Enterprise Server ";
        } else if (suite == VER_SUITE_BLADE) {
            edition = "Web Server ";
        }
        length += AppendText(text + length, edition);
    }
}

// The edition word of an NT system that knows only the plain record, from the registry.
// False when the product type cannot be read.
bool AppendRegistryEdition(char *text, int &length) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    // One byte more than offered, so that data without a terminator still ends in one.
    char productType[kProductTypeSize + 1];
    DWORD size = kProductTypeSize;
    LONG result = RegQueryValueExA(key, "ProductType", nullptr, nullptr,
                                   reinterpret_cast<BYTE *>(productType), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        return false;
    }
    productType[size] = '\0';
    if (lstrcmpiA(productType, "WINNT") == 0) {
        length += AppendText(text + length, "Professional ");
    } else if (lstrcmpiA(productType, "LANMANNT") == 0) {
        length += AppendText(text + length, "Server ");
    } else if (lstrcmpiA(productType, "SERVERNT") == 0) {
        length += AppendText(text + length, "Advanced Server ");
    }
    return true;
}

void DescribeWindows95Line(const OSVERSIONINFOEXA &version, char *text, int &length,
                           WindowsVersionCode *code) {
    DWORD major = version.dwMajorVersion;
    DWORD minor = version.dwMinorVersion;
    char mark = version.szCSDVersion[1];
    if (major == 4 && minor == 0) {
        *code = kVersionWindows95;
        length += AppendText(text + length, "Windows 95 ");
        if (mark == 'C' || mark == 'B') {
            length += AppendText(text + length, "OSR2 ");
        }
    } else if (major == 4 && minor == 10) {
        *code = kVersionWindows98;
        length += AppendText(text + length, "Windows 98 ");
        if (mark == 'A') {
            length += AppendText(text + length, "SE ");
        }
    } else if (major == 4 && minor == 90) {
        *code = kVersionWindowsMe;
        length += AppendText(text + length, "Windows ME ");
    }
}

bool DescribeNtLine(const OSVERSIONINFOEXA &version, bool extended, char *text, int &length,
                    WindowsVersionCode *code) {
    DWORD major = version.dwMajorVersion;
    DWORD minor = version.dwMinorVersion;
    if (major == 3 && minor == 51) {
        *code = kVersionNt351;
        length += AppendText(text + length, "Windows Nt 3.51 ");
    } else if (major == 4 && minor == 0) {
        *code = kVersionNt40;
        length += AppendText(text + length, "Windows Nt 4.0 ");
    } else if (major == 5 && minor == 0) {
        *code = kVersionWindows2000;
        length += AppendText(text + length, "Windows 2000 ");
    }
    if (extended) {
        AppendExtendedEdition(version, text, length, code);
    } else if (!AppendRegistryEdition(text, length)) {
        return false;
    }
    int build = static_cast<int>(version.dwBuildNumber & kBuildMask);
    if (major > 4) {
        wsprintfA(text + length, "%s (Build %d) ", version.szCSDVersion, build);
    } else {
        wsprintfA(text + length, "Version %d.%d %s (Build %d) ", static_cast<int>(major),
                  static_cast<int>(minor), version.szCSDVersion, build);
    }
    return true;
}

} // namespace

bool DescribeWindowsVersion(char *text, WindowsVersionCode *code) {
    text[0] = '\0';
    *code = kVersionUnknown;
    int length = 0;

    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = kExtendedRecordSize;
    bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&version)) != FALSE;
    if (!extended) {
        version.dwOSVersionInfoSize = kPlainRecordSize;
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&version))) {
            return false;
        }
    }
    // The record's text is the system's; make sure it ends inside the record.
    version.szCSDVersion[sizeof version.szCSDVersion - 1] = '\0';

    bool described = true;
    switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        *code = kVersionWin32s;
        AppendText(text, "Windows 3.1");
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        DescribeWindows95Line(version, text, length, code);
        break;
    case VER_PLATFORM_WIN32_NT:
        described = DescribeNtLine(version, extended, text, length, code);
        break;
    default:
        described = false;
        break;
    }
    if (!described) {
        text[0] = '\0';
        *code = kVersionUnknown;
    }
    return described;
}
