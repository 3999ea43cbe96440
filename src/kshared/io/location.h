#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// A place where a file or folder lives or may live.
class I_Location : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1101;

    // The text that names the place in messages.
    virtual String get_LocationText() const = 0;
    virtual bool get_Exists() const = 0;
    virtual smart_ptr<I_Location> get_Parent() const = 0;
    // The place named `name` inside this folder; a trailing "/" names a folder.
    virtual smart_ptr<I_Location> get_ChildLocation(const String& name) const = 0;
    // The place named `name` in the same folder as this one.
    virtual smart_ptr<I_Location> get_SiblingLocation(const String& name) const = 0;
    virtual String get_Name() const = 0;
    virtual bool get_IsFolder() const = 0;
};

// A place in the file system.
class I_Disk_Location : public virtual I_Location {
public:
    static constexpr InterfaceID kIID = 1102;

    virtual String get_Path() const = 0;
    // A name in this folder that no file has, beginning with `prefix`.
    virtual smart_ptr<I_Disk_Location> GetTempFile(const String& prefix) const = 0;

    // The folder of the running program, or null.
    KSHARED_API static smart_ptr<I_Disk_Location> GetAppLocation();
};

}  // namespace kor
