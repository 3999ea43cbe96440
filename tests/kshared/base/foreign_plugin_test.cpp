/*
 * Checks that a ForeignPlugin calls its finalizer when its last reference goes, handing over the
 * wrapper and extra data it was given.
 */
#include "kshared/base/foreign_plugin.h"

#include <gtest/gtest.h>

#include "kshared/base/smart_ptr.h"

namespace kor {
namespace {

struct Finalized {
    int calls = 0;
    void* wrapper = nullptr;
};

// The data pointer is the Finalized record that the test sets with put_ExtraData.
void RecordEnd(void* wrapper, void* data) {
    auto* seen = static_cast<Finalized*>(data);
    ++seen->calls;
    seen->wrapper = wrapper;
}

TEST(ForeignPlugin, CallsTheFinalizerOnceWithTheWrapperAndDataWhenTheObjectEnds) {
    Finalized seen;
    int wrapper = 0;
    {
        smart_ptr<I_ForeignPlugin> plugin(new ForeignPlugin);
        EXPECT_EQ(plugin->QueryInterface(608), plugin.get());
        plugin->put_Wrapper(&wrapper);
        plugin->put_ExtraData(&seen);
        plugin->put_Finalizer(&RecordEnd);
        smart_ptr<I_ForeignPlugin> second = plugin;
        // The second reference keeps the object alive, so the finalizer must not have run yet.
        plugin.reset();
        EXPECT_EQ(seen.calls, 0);
        EXPECT_EQ(second->get_Wrapper(), &wrapper);
    }
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.wrapper, &wrapper);
}

}  // namespace
}  // namespace kor
