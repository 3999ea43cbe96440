#pragma once

#include "kshared/base/smart_ptr.h"

namespace kor {

class I_AspectHost;

// Something attached to a file that wants to hear of its events: a page cache, a byte swapper.
class I_Aspect : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 100;

    // The kind under which the host files it: 0 page cache, 1 byte swap.
    virtual u16 get_Kind() const = 0;
    virtual smart_ptr<I_AspectHost> get_Host() const = 0;
    virtual i32 HandleMessage(i32 message, void* data) = 0;
};

// Messages a file sends to its aspects.
enum FileMessage : i32 {
    kMessageReleasePages = 1,  // drop every cached page of the file
    kMessageDiscardPages = 2,  // drop every cached page of the file unwritten: the file goes
};

// The aspects of one file.
class I_AspectHost : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 101;

    virtual void AddAspect(I_Aspect* aspect) = 0;
    virtual void RemoveAspect(I_Aspect* aspect) = 0;
    // The aspect of that kind, or null.
    virtual I_Aspect* get_Aspect(u16 kind) const = 0;
    virtual void SendMessageToAll(i32 message, void* data) = 0;
};

}  // namespace kor
