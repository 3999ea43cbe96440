#pragma once

#include <vector>

#include "kshared/base/api.h"
#include "kshared/io/aspect.h"

namespace kor {

// The aspects of one file, held counted: an aspect points back at its file without a count,
// so the file's end releases them. `get_Aspect` finds the first one added of a kind.
class KSHARED_API AspectHost_imp : public virtual I_AspectHost {
public:
    void AddAspect(I_Aspect* aspect) override;
    void RemoveAspect(I_Aspect* aspect) override;
    I_Aspect* get_Aspect(u16 kind) const override;
    // Each aspect hears the message in the order they were added; the answers are not kept.
    void SendMessageToAll(i32 message, void* data) override;

protected:
    AspectHost_imp() = default;
    ~AspectHost_imp() override;

    bool get_HasAspects() const noexcept { return mFirst != nullptr; }

private:
    // The first aspect added, and those after it in order: a file mostly has one, held without
    // an allocation of its own.
    smart_ptr<I_Aspect> mFirst;
    std::vector<smart_ptr<I_Aspect>> mMore;
};

}  // namespace kor
