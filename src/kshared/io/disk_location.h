#pragma once

#include <string>

#include "kshared/base/api.h"
#include "kshared/io/location.h"

namespace kor {

// A place in the file system, kept as an absolute UTF-8 path with "." and ".." resolved
// when it is made; a relative path is taken from the process's current folder. A folder's
// path ends in "/", which is how a name asks for a folder.
class KSHARED_API DiskLocation_Base : public virtual I_Disk_Location {
public:
    // I_Location
    String get_LocationText() const override { return get_Path(); }
    bool get_Exists() const override;
    // The folder that holds this place; null for the root.
    smart_ptr<I_Location> get_Parent() const override;
    // Null when this is no folder or `name` is no single name.
    smart_ptr<I_Location> get_ChildLocation(const String& name) const override;
    smart_ptr<I_Location> get_SiblingLocation(const String& name) const override;
    String get_Name() const override;
    // Named as a folder, or a folder on disk.
    bool get_IsFolder() const override;

    // I_Disk_Location
    String get_Path() const override;
    smart_ptr<I_Disk_Location> GetTempFile(const String& prefix) const override;

    const std::string& get_PathUTF8() const noexcept { return mPath; }

protected:
    explicit DiskLocation_Base(std::string absolutePath) : mPath(std::move(absolutePath)) {}
    ~DiskLocation_Base() override;

private:
    std::string mPath;
};

// The location of `path`, or null for a path that names no place: empty, or holding a zero.
KSHARED_API smart_ptr<I_Disk_Location> CreateDiskLocation(const String& path);
KSHARED_API smart_ptr<I_Disk_Location> CreateDiskLocation(const std::string& utf8Path);

// The system's folder for temporary files.
KSHARED_API smart_ptr<I_Disk_Location> GetTempFolder();

// Makes an empty file whose name begins with `prefix`, in the folder of `near` (or in `near`
// when it is a folder), that only this user may read or write, and answers its location.
// The name is taken by making the file, so two callers, in this process or another, never
// get the same one.
KSHARED_API smart_ptr<I_Disk_Location> CreateTempFile(const I_Disk_Location& near, const String& prefix);

// The folder `name` (with or without a trailing "/") inside `parent`, made when missing.
// Throws when it cannot be made.
KSHARED_API smart_ptr<I_Disk_Location> CreateFolder(I_Location* parent, const String& name);

// The path of the folder that holds the engine's resources folder "kresources", ending in
// "/"; empty when none is found. It looks beside the loaded foundation library (and the
// program that holds it), then where an installed copy keeps its resources relative to that
// folder ("../share/korkernel" as a rule), then in its "../bin", then in the configured
// prefix's share folder.
KSHARED_API String FindComponentsFolder();

}  // namespace kor
