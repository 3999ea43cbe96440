#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "links/link_factory.h"

// The link kinds whose classes are not in the engine yet refuse to be made.
namespace kor {

namespace {
[[noreturn]] void NotYet(const char* what) { throw xFeatureError(err::kFeatureNotSupported, String(what)); }
}  // namespace

smart_ptr<I_Link> CreateLinkOnValuesN(const smart_ptr<I_DatabaseEx>&, u32, const String&, const FieldList&,
                                      const FieldList&, EOnDeletion, EOnUpdate, bool, bool) {
    NotYet("CreateLinkOnValuesN");
}

}  // namespace kor
