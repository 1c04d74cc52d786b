// The snapshot comparison: the machine before and after the removal against what may go.
#include "snapshot.h"

namespace worlds {
namespace {

// UTF-8 text, as the snapshot keeps link targets, as a name.
Name FromUtf8(const std::string &text) {
    Name name;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += 1 + extra;
        if (point >= 0x10000) {
            point -= 0x10000;
            name += static_cast<char16_t>(0xD800 + (point >> 10));
            name += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            name += static_cast<char16_t>(point);
        }
    }
    return name;
}

} // namespace

std::vector<std::string> Compare(const Expectation &expect, const Snapshot &before,
                                 const Snapshot &after, int count) {
    std::vector<std::string> broken;
    int disappeared = 0;
    // The other process swaps the folder its path reaches, through the links the world laid
    // out on the way (a Programs folder that is a link into Program Files, say).
    std::vector<Name> swapped = expect.swapped;
    for (const Name &folder : expect.swapped) {
        Name reached = folder;
        for (int hop = 0; hop < 8; ++hop) {
            // Each path on the way: the swap may meet a link as its last step and take it.
            swapped.push_back(reached);
            bool followed = false;
            for (size_t cut = reached.find(u'\\', 3); !followed;
                 cut = reached.find(u'\\', cut + 1)) {
                Name prefix = cut == Name::npos ? reached : reached.substr(0, cut);
                auto link = before.entries.find(prefix);
                if (link != before.entries.end() && !link->second.target.empty()) {
                    reached = Fold(FromUtf8(link->second.target)) +
                              (cut == Name::npos ? Name() : reached.substr(cut));
                    followed = true;
                }
                if (cut == Name::npos) {
                    break;
                }
            }
            if (!followed) {
                break;
            }
        }
        swapped.push_back(reached);
    }
    auto moved = [&](const Name &folded) {
        for (const Name &folder : swapped) {
            if (folded == folder || folded.compare(0, folder.size() + 1, folder + u"\\") == 0) {
                return true;
            }
        }
        return false;
    };
    bool swaps = !expect.swapped.empty();
    for (const auto &item : before.entries) {
        auto found = expect.entries.find(item.first);
        Tri goes = found == expect.entries.end() ? kNo : found->second;
        if (moved(item.first) || (swaps && goes != kNo)) {
            goes = kMaybe;
        }
        if (moved(item.first)) {
            continue; // the other process's doing
        }
        auto kept = after.entries.find(item.first);
        const Name &path = item.second.path;
        if (kept == after.entries.end()) {
            ++disappeared;
            if (goes == kNo) {
                broken.push_back("removed what it must keep: " + ToUtf8(path));
            }
            continue;
        }
        if (goes == kYes) {
            broken.push_back("left what it must remove: " + ToUtf8(path));
        }
        // An entry on its way out once another process lets go keeps no promise of attributes.
        if (kept->second.attributes != item.second.attributes && !kept->second.pending) {
            broken.push_back("changed the attributes: " + ToUtf8(path) + " (" +
                             std::to_string(item.second.attributes) + " to " +
                             std::to_string(kept->second.attributes) + ")");
        }
        if (kept->second.target != item.second.target) {
            broken.push_back("changed a link target: " + ToUtf8(path));
        }
    }
    for (const auto &item : after.entries) {
        if (before.entries.count(item.first) == 0 && !swaps) {
            broken.push_back("made a new entry: " + ToUtf8(item.second.path));
        }
    }
    // Keys: at or below a key swapped for a link, whatever goes or comes is the other
    // process's; above it, the link now there may keep a key that would have gone.
    auto keySwapped = [&](const std::string &folded) {
        for (const std::string &key : expect.swappedKeys) {
            if (folded == key || folded.compare(0, key.size() + 1, key + "\\") == 0 ||
                key.compare(0, folded.size() + 1, folded + "\\") == 0) {
                return true;
            }
        }
        return false;
    };
    for (const auto &key : before.keys) {
        auto found = expect.keys.find(key.first);
        Tri goes = found == expect.keys.end() ? kNo : found->second;
        if (keySwapped(key.first)) {
            goes = kMaybe;
        }
        bool kept = after.keys.count(key.first) != 0;
        if (!kept) {
            ++disappeared;
            if (goes == kNo) {
                broken.push_back("deleted a key it must keep: " + key.second);
            }
        } else if (goes == kYes) {
            broken.push_back("left a key it must delete: " + key.second);
        }
    }
    for (const auto &key : after.keys) {
        if (before.keys.count(key.first) == 0 && !keySwapped(key.first)) {
            broken.push_back("made a new key: " + key.second);
        }
    }
    if (count != disappeared && !swaps && expect.swappedKeys.empty()) {
        broken.push_back("count differs: counted " + std::to_string(count) + ", " +
                         std::to_string(disappeared) + " disappeared");
    }
    return broken;
}

} // namespace worlds
