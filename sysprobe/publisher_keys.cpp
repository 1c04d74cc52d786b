// The publisher's registry subkeys, read into a list of heap texts.
#include "sysprobe/publisher_keys.h"

namespace {

const char kPublisherKeyPath[] = "Software\\Lu Vareno";
const REGSAM kPublisherKeyAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

// Names are read in the ANSI code page, but the registry gives the longest one in UTF-16
// units: one unit takes up to three bytes there (UTF-8; a double-byte code page needs two).
// A name holds at most 255 units, so no name needs more than kLargestNameBytes.
const DWORD kLongestNameUnits = 255;
const DWORD kBytesPerUnit = 3;
const DWORD kLargestNameBytes = kLongestNameUnits * kBytesPerUnit + 1;

// The bytes that any name of the given length in units takes, with its terminator.
DWORD NameBufferBytes(DWORD longestUnits) {
    if (longestUnits > kLongestNameUnits) {
        longestUnits = kLongestNameUnits;
    }
    return longestUnits * kBytesPerUnit + 1;
}

LONG ReadName(HKEY key, DWORD index, char *text, DWORD bytes) {
    DWORD length = bytes;
    FILETIME lastWrite;
    return RegEnumKeyExA(key, index, text, &length, nullptr, nullptr, nullptr, &lastWrite);
}

} // namespace

bool ListPublisherKeys(StringList &list) {
    list.Clear();
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPublisherKeyPath, 0, kPublisherKeyAccess, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    DWORD subkeys = 0;
    DWORD longestName = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longestName, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        subkeys == 0) {
        RegCloseKey(key);
        return false;
    }
    DWORD bufferLength = NameBufferBytes(longestName);

    list.Allocate(subkeys > static_cast<DWORD>(kLargestListCount) ? kLargestListCount
                                                                  : static_cast<int>(subkeys));
    for (int i = 0; i < list.Count(); ++i) {
        char *text = static_cast<char *>(NewBlock(bufferLength));
        if (text == nullptr) {
            list.Resize(i);
            break;
        }
        text[0] = '\0';
        list.At(i) = text;
    }

    // One index an entry at most: subkeys added since the count are not listed. Each name read
    // goes to the next entry, so a name that cannot be read leaves no gap, and only the names
    // really read are kept, whatever bytes they hold (a counted name may begin with a zero).
    int entries = list.Count();
    int read = 0;
    DWORD entryLength = bufferLength;
    for (int index = 0; index < entries; ++index) {
        LONG result = ReadName(key, static_cast<DWORD>(index), list.At(read), entryLength);
        if (result == ERROR_MORE_DATA && entryLength < kLargestNameBytes) {
            char *larger = static_cast<char *>(NewBlock(kLargestNameBytes));
            if (larger != nullptr) {
                larger[0] = '\0';
                FreeBlock(list.At(read));
                list.At(read) = larger;
                entryLength = kLargestNameBytes;
                result = ReadName(key, static_cast<DWORD>(index), larger, entryLength);
            }
        }
        if (result == ERROR_SUCCESS) {
            ++read;
            entryLength = bufferLength;
        } else if (result != ERROR_MORE_DATA) {
            break; // no more subkeys, or the key itself is gone
        }
    }
    RegCloseKey(key);

    for (int i = read; i < entries; ++i) {
        FreeBlock(list.At(i));
    }
    list.Resize(read);
    return true;
}
