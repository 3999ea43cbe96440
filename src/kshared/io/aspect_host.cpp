#include "kshared/io/aspect_host.h"

#include <algorithm>

namespace kor {

AspectHost_imp::~AspectHost_imp() = default;

void AspectHost_imp::AddAspect(I_Aspect* aspect) {
    if (aspect == nullptr) return;
    for (const auto& a : mAspects)
        if (a.get() == aspect) return;
    mAspects.emplace_back(aspect);
}

void AspectHost_imp::RemoveAspect(I_Aspect* aspect) {
    auto it = std::find_if(mAspects.begin(), mAspects.end(), [&](const auto& a) { return a.get() == aspect; });
    if (it == mAspects.end()) return;
    // Out of the list before the last reference may go, so that its end sees a clean host.
    smart_ptr<I_Aspect> keep = std::move(*it);
    mAspects.erase(it);
}

I_Aspect* AspectHost_imp::get_Aspect(u16 kind) const {
    for (const auto& a : mAspects)
        if (a->get_Kind() == kind) return a.get();
    return nullptr;
}

void AspectHost_imp::SendMessageToAll(i32 message, void* data) {
    // A copy: an aspect may remove itself while it handles the message.
    const std::vector<smart_ptr<I_Aspect>> aspects = mAspects;
    for (const auto& a : aspects) a->HandleMessage(message, data);
}

}  // namespace kor
