// Natively, the Linux side of the scratch folder is the simulation's own test side: links made
// as Wine shows Unix links, renames and removals past every handle, immutable entries, modes.
#include "../unix_side.h"

#include "platform/sim/sim.h"

namespace {

// The folder holding a relative path, with its trailing backslash.
std::string FolderOf(const std::string &path) {
    size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A Unix target, relative to the link's folder or absolute from "$(pwd)", as a Windows path.
std::string TargetPath(const std::string &root, const std::string &link,
                       const std::string &target) {
    const std::string here = "$(pwd)/";
    std::string path = root + FolderOf(link);
    std::string rest = target;
    if (rest.compare(0, here.size(), here) == 0) {
        path = root;
        rest = rest.substr(here.size());
    }
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        std::string part = rest.substr(start, end == std::string::npos ? end : end - start);
        if (part == "..") {
            path = FolderOf(path.substr(0, path.size() - 1));
        } else if (!part.empty() && part != ".") {
            path += part + "\\";
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return path.substr(0, path.size() - 1);
}

} // namespace

bool UnixScratch::Unix(const std::string &) {
    return true;
}

void UnixScratch::UnixLink(const std::string &link, const std::string &target) {
    std::u16string path = sim::Widen(Path(link));
    std::u16string to = sim::Widen(TargetPath(root_, link, target));
    DWORD attributes = sim::Attributes(to);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        sim::MakeFileLinkSeenAsFile(path, to);
    } else {
        sim::MakeLink(path, to);
    }
}

void UnixScratch::UnixRename(const std::string &from, const std::string &to) {
    sim::RenameEntry(sim::Widen(Path(from)), sim::Widen(Path(to)));
}

void UnixScratch::UnixRemove(const std::string &relative) {
    sim::RemoveEntry(sim::Widen(Path(relative)));
}

void UnixScratch::UnixImmutable(const std::string &relative) {
    sim::MakeImmutable(sim::Widen(Path(relative)));
}

void UnixScratch::UnixMode(const std::string &relative, const char *) {
    // Without a write bit an entry shows as read-only.
    std::u16string path = sim::Widen(Path(relative));
    sim::SetAttributes(path, sim::Attributes(path) | FILE_ATTRIBUTE_READONLY);
}

bool UnixScratch::UnixIsLink(const std::string &relative) {
    return !sim::LinkTarget(sim::Widen(Path(relative))).empty();
}

bool UnixScratch::UnixIsDanglingLink(const std::string &relative) {
    std::u16string target = sim::LinkTarget(sim::Widen(Path(relative)));
    return !target.empty() && !sim::Exists(target);
}

bool UnixScratch::UnixIsPlainFile(const std::string &relative) {
    std::u16string path = sim::Widen(Path(relative));
    DWORD attributes = sim::Attributes(path);
    return sim::LinkTarget(path).empty() && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool UnixScratch::UnixRoot() {
    return true;
}

void UnixScratch::TearDown() {
    // What Win32 cannot remove (dangling links, immutable entries) goes as the owner removes it.
    std::u16string root = sim::Widen(root_.substr(0, root_.size() - 1));
    if (sim::Exists(root)) {
        sim::RemoveEntry(root);
    }
    Scratch::TearDown();
}

DWORD MoveFileByOtherProcess(const std::string &from, const std::string &to) {
    // Handles and their sharing are the machine's, so another process meets the same ones.
    return MoveFileA(from.c_str(), to.c_str()) ? 0 : GetLastError();
}
