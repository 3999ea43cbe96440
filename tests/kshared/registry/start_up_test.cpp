/*
 * Checks what Init_KestrolanDlls does to a value maker and a description extension that the host
 * has replaced beforehand. The fixture installs both replacements before each test and puts the
 * standard ones back afterwards, because they outlive a single test. Called with false the
 * replacements must survive, called with true the defaults must return.
 */
#include "kshared/registry/start_up.h"

#include <gtest/gtest.h>

#include "kshared/io/db_file_names.h"
#include "kshared/registry/database_manager.h"
#include "kshared/values/value.h"
#include "kshared/values/value_factory.h"

namespace kor {
namespace {

// Answers a request for a long with a text value, so the type of a new value shows which maker
// ran.
smart_ptr<I_Value> MakeTextInsteadOfLong(u32 flags, std::uintptr_t, std::uintptr_t) {
    return internal::CreateValue(kTypeString, flags);
}

// A host's replacements, which only a stand-alone start puts back.
class ReplacedDefaults : public testing::Test {
protected:
    void SetUp() override {
        internal::RegisterValueMaker(kTypeLong, &MakeTextInsteadOfLong);
        gDescriptionExt = u".own";
    }
    void TearDown() override {
        internal::RegisterStandardValues();
        SetDefaultExtentions();
    }

    static bool Replaced() {
        return internal::CreateValue(kTypeLong)->get_Type() == kTypeString &&
               String(gDescriptionExt) == String(u".own");
    }
};

TEST_F(ReplacedDefaults, StayWhenTheEngineStartsTheLibrary) {
    Init_KestrolanDlls(false);
    EXPECT_NE(DatabaseManager::get_DatabaseManager(), nullptr);
    EXPECT_TRUE(Replaced());
}

TEST_F(ReplacedDefaults, GoWhenTheLibraryStartsOnItsOwn) {
    Init_KestrolanDlls(true);
    EXPECT_EQ(internal::CreateValue(kTypeLong)->get_Type(), kTypeLong);
    EXPECT_EQ(String(gDescriptionExt), String(u".kdb"));
}

}  // namespace
}  // namespace kor
