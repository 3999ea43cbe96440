#include "kshared/io/disk_location.h"

#include <cerrno>
#include <charconv>
#include <vector>

#include "kshared/base/exception.h"
#include "kshared/io/file_errors.h"
#include "kshared/os/os_file.h"
#include "kshared/os/os_process.h"

// The build passes where an installed copy keeps its resources: relative to the library's own
// folder, and as the configured prefix's folder.
#ifndef KOR_RESOURCES_FROM_LIBRARY
#define KOR_RESOURCES_FROM_LIBRARY "../share/korkernel"
#endif
#ifndef KOR_INSTALLED_RESOURCES
#define KOR_INSTALLED_RESOURCES "/usr/local/share/korkernel"
#endif

namespace kor {

namespace {

class DiskLocation final : public Unknown_Over<DiskLocation_Base, I_Disk_Location, I_Location> {
public:
    explicit DiskLocation(std::string absolutePath) : Unknown_Over(std::move(absolutePath)) {}
};

String ToString(const std::string& utf8) { return String(utf8.data(), static_cast<i32>(utf8.size())); }

// The components of an absolute path, with "." and ".." resolved; ".." of the root stays there.
std::vector<std::string_view> SplitResolved(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string_view>& parts, size_t count, bool folder) {
    std::string path;
    for (size_t i = 0; i < count; ++i) {
        path += '/';
        path += parts[i];
    }
    if (path.empty() || folder) path += '/';
    return path;
}

// An absolute, resolved path; empty for one that names no place.
std::string Normalize(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return {};
    std::string full;
    if (path.front() != '/') {
        full = os::CurrentFolder();
        if (full.empty()) return {};
        full += '/';
    }
    full += path;
    const std::string_view last = std::string_view(full).substr(full.rfind('/') + 1);
    const bool folder = last.empty() || last == "." || last == "..";
    const auto parts = SplitResolved(full);
    return Join(parts, parts.size(), folder);
}

// A single name, with an optional trailing "/" that asks for a folder.
bool IsSingleName(std::string_view name) {
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string FolderPath(const std::string& path) { return path.back() == '/' ? path : path + '/'; }

}  // namespace

DiskLocation_Base::~DiskLocation_Base() = default;

bool DiskLocation_Base::get_Exists() const { return os::StatPath(mPath).exists; }

bool DiskLocation_Base::get_IsFolder() const { return mPath.back() == '/' || os::StatPath(mPath).isFolder; }

String DiskLocation_Base::get_Path() const { return ToString(mPath); }

String DiskLocation_Base::get_Name() const {
    const auto parts = SplitResolved(mPath);
    return parts.empty() ? String() : ToString(std::string(parts.back()));
}

smart_ptr<I_Location> DiskLocation_Base::get_Parent() const {
    const auto parts = SplitResolved(mPath);
    if (parts.empty()) return nullptr;
    return smart_ptr<I_Location>(new DiskLocation(Join(parts, parts.size() - 1, true)));
}

smart_ptr<I_Location> DiskLocation_Base::get_ChildLocation(const String& name) const {
    const std::string child = name.toUTF8();
    if (!get_IsFolder() || !IsSingleName(child)) return nullptr;
    return smart_ptr<I_Location>(new DiskLocation(FolderPath(mPath) + child));
}

smart_ptr<I_Location> DiskLocation_Base::get_SiblingLocation(const String& name) const {
    auto parent = get_Parent();
    return parent ? parent->get_ChildLocation(name) : nullptr;
}

smart_ptr<I_Disk_Location> DiskLocation_Base::GetTempFile(const String& prefix) const {
    std::string folder;
    if (get_IsFolder()) {
        folder = FolderPath(mPath);
    } else {
        const auto parts = SplitResolved(mPath);
        folder = Join(parts, parts.empty() ? 0 : parts.size() - 1, true);
    }
    const std::string start = prefix.toUTF8();
    // A random part makes a taken name unlikely; a few tries make it certain enough.
    for (int attempt = 0; attempt < 64; ++attempt) {
        char digits[17];
        const auto end = std::to_chars(digits, digits + 16, os::RandomNumber(), 16).ptr;
        std::string path = folder + start + std::string(digits, end) + ".tmp";
        if (!os::StatPath(path).exists) return smart_ptr<I_Disk_Location>(new DiskLocation(std::move(path)));
    }
    throw xOSFileError(err::kFileIoFailed, ToString(folder), String("no free name for a temporary file"));
}

smart_ptr<I_Disk_Location> CreateDiskLocation(const std::string& utf8Path) {
    std::string path = Normalize(utf8Path);
    if (path.empty()) return nullptr;
    return smart_ptr<I_Disk_Location>(new DiskLocation(std::move(path)));
}

smart_ptr<I_Disk_Location> CreateDiskLocation(const String& path) {
    // A zero unit inside the text would cut the path short, so it is refused here.
    if (path.view().find(u'\0') != std::u16string_view::npos) return nullptr;
    return CreateDiskLocation(path.toUTF8());
}

smart_ptr<I_Disk_Location> GetTempFolder() { return CreateDiskLocation(os::TempFolder()); }

smart_ptr<I_Disk_Location> CreateTempFile(const I_Disk_Location& near, const String& prefix) {
    // Another process may take a free name between the look and the making: then try again.
    for (int attempt = 0; attempt < 64; ++attempt) {
        smart_ptr<I_Disk_Location> location = near.GetTempFile(prefix);
        const std::string path = location->get_Path().toUTF8();
        os::OpenResult made = os::OpenFile(path, os::OpenMode::kCreateNewPrivate);
        if (made.error == EEXIST) continue;
        if (made.error != 0)
            throw xOSFileError(err::kFileIoFailed, ToString(path), ToString(os::ErrorText(made.error)));
        return location;
    }
    throw xOSFileError(err::kFileIoFailed, near.get_Path(), String("no free name for a temporary file"));
}

smart_ptr<I_Disk_Location> CreateFolder(I_Location* parent, const String& name) {
    auto disk = query_interface<I_Disk_Location>(parent);
    if (!disk) throw xOSFileError(err::kFileIoFailed, name, String("the folder has no place on disk"));
    std::string child = name.toUTF8();
    if (!child.empty() && child.back() != '/') child += '/';
    auto location = query_interface<I_Disk_Location>(disk->get_ChildLocation(ToString(child)).get());
    if (!location) throw xOSFileError(err::kFileIoFailed, disk->get_Path() + name, String("not a folder name"));
    const std::string path = location->get_Path().toUTF8();
    if (const int error = os::MakeFolder(path))
        throw xOSFileError(err::kFileIoFailed, ToString(path), ToString(os::ErrorText(error)));
    return location;
}

smart_ptr<I_Disk_Location> I_Disk_Location::GetAppLocation() {
    const std::string program = os::ExecutablePath();
    if (program.empty()) return nullptr;
    const auto parts = SplitResolved(program);
    if (parts.empty()) return nullptr;
    return smart_ptr<I_Disk_Location>(new DiskLocation(Join(parts, parts.size() - 1, true)));
}

String FindComponentsFolder() {
    std::vector<std::string> candidates;
    const std::string module = os::ThisModulePath();
    if (!module.empty()) {
        const auto parts = SplitResolved(module);
        if (!parts.empty()) {
            const std::string here = Join(parts, parts.size() - 1, true);
            candidates.push_back(here);
            candidates.push_back(Normalize(here + KOR_RESOURCES_FROM_LIBRARY "/"));
            candidates.push_back(Normalize(here + "../bin/"));
        }
    }
    candidates.push_back(Normalize(KOR_INSTALLED_RESOURCES "/"));
    for (const std::string& folder : candidates)
        if (!folder.empty() && os::StatPath(folder + "kresources").isFolder) return ToString(folder);
    return String();
}

}  // namespace kor
