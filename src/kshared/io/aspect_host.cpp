#include "kshared/io/aspect_host.h"

#include <algorithm>

namespace kor {

// The aspects end in the order they were added.
AspectHost_imp::~AspectHost_imp() {
    mFirst = nullptr;
    for (auto& a : mMore) a = nullptr;
}

void AspectHost_imp::AddAspect(I_Aspect* aspect) {
    if (aspect == nullptr || mFirst.get() == aspect) return;
    if (mFirst == nullptr) {
        mFirst = aspect;
        return;
    }
    for (const auto& a : mMore)
        if (a.get() == aspect) return;
    mMore.emplace_back(aspect);
}

void AspectHost_imp::RemoveAspect(I_Aspect* aspect) {
    if (aspect == nullptr) return;
    // Out of the list before the last reference may go, so that its end sees a clean host.
    smart_ptr<I_Aspect> keep;
    if (mFirst.get() == aspect) {
        keep = std::move(mFirst);
        if (!mMore.empty()) {
            mFirst = std::move(mMore.front());
            mMore.erase(mMore.begin());
        }
        return;
    }
    auto it = std::find_if(mMore.begin(), mMore.end(), [&](const auto& a) { return a.get() == aspect; });
    if (it == mMore.end()) return;
    keep = std::move(*it);
    mMore.erase(it);
}

I_Aspect* AspectHost_imp::get_Aspect(u16 kind) const {
    if (mFirst == nullptr) return nullptr;
    if (mFirst->get_Kind() == kind) return mFirst.get();
    for (const auto& a : mMore)
        if (a->get_Kind() == kind) return a.get();
    return nullptr;
}

void AspectHost_imp::SendMessageToAll(i32 message, void* data) {
    // A copy: an aspect may remove itself while it handles the message.
    const smart_ptr<I_Aspect> first = mFirst;
    const std::vector<smart_ptr<I_Aspect>> more = mMore;
    if (first) first->HandleMessage(message, data);
    for (const auto& a : more) a->HandleMessage(message, data);
}

}  // namespace kor
