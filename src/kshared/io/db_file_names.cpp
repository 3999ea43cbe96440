#include "kshared/io/db_file_names.h"

namespace kor {

namespace {
constexpr const UChar* kDefaultDescriptionExt = u".kdb";
constexpr const UChar* kDefaultMainDataFileExt = u".dat";
constexpr const UChar* kDefaultBlobsDataFileExt = u".blb";
constexpr const UChar* kDefaultIndexDataFileExt = u".ind";
}  // namespace

const UChar* gDescriptionExt = kDefaultDescriptionExt;
const UChar* gMainDataFileExt = kDefaultMainDataFileExt;
const UChar* gBlobsDataFileExt = kDefaultBlobsDataFileExt;
const UChar* gIndexDataFileExt = kDefaultIndexDataFileExt;

void SetDefaultExtentions() {
    gDescriptionExt = kDefaultDescriptionExt;
    gMainDataFileExt = kDefaultMainDataFileExt;
    gBlobsDataFileExt = kDefaultBlobsDataFileExt;
    gIndexDataFileExt = kDefaultIndexDataFileExt;
}

std::array<String, kDbFileNameCount> MakeDbFileNames(const String& baseName) {
    const std::u16string_view description(gDescriptionExt);
    std::u16string_view base = baseName.view();
    if (!description.empty() && base.size() > description.size() && base.ends_with(description))
        base.remove_suffix(description.size());
    const String stem(base);
    return {stem + String(gDescriptionExt), stem + String(gMainDataFileExt), stem + String(gBlobsDataFileExt),
            stem + String(gIndexDataFileExt), stem};
}

}  // namespace kor
