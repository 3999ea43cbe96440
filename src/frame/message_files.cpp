#include "frame/message_files.h"

#include <algorithm>
#include <string_view>

#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kor/exceptions.h"
#include "kshared/io/file_win.h"

namespace kor {

namespace {

// The parser takes a file in pieces of this size.
constexpr u32 kChunkSize = 0x2000;

// The place `relative` below `folder`, one name at a time: "kresources/english/x.xml" is the
// folder "kresources/", then "english/", then the file. Null when a step is missing.
smart_ptr<I_Location> ChildAt(const smart_ptr<I_Location>& folder, const String& relative) {
    smart_ptr<I_Location> place = folder;
    const std::u16string_view path = relative.view();
    size_t start = 0;
    while (place && start < path.size()) {
        const size_t slash = path.find(u'/', start);
        const size_t end = slash == std::u16string_view::npos ? path.size() : slash + 1;
        place = place->get_ChildLocation(String(path.substr(start, end - start)));
        start = end;
    }
    return place;
}

}  // namespace

void ReadErrorMessages(I_File& file, ErrorLookup lookup) {
    MessageFileParser parser(lookup);
    const u64 length = file.get_Length();
    char buffer[kChunkSize];
    for (u64 position = 0; position < length; position += kChunkSize) {
        const u32 count = static_cast<u32>(std::min<u64>(kChunkSize, length - position));
        file.put_Pos(position);
        const u32 got = file.Read(buffer, count);
        parser.Feed(buffer, got, position + count >= length);
    }
}

void LoadErrorMessageFile(const String& relativeName, ErrorLookup lookup) {
    const smart_ptr<I_Location> location = ChildAt(gComponentsPath, relativeName);
    if (!location || !location->get_Exists()) {
        String path;
        if (gComponentsPath) path = gComponentsPath->get_LocationText();
        path += relativeName;
        throw xOSFileError(err::kFileNotFound, path);
    }
    // Read-only, so that programs starting at the same time all read the files.
    smart_ptr<FileWin> file(new FileWin(location.get()));
    file->put_ReadOnly(true);
    file->Open();
    struct Closer {
        I_File& file;
        ~Closer() {
            // A close after a failed parse must not hide that failure.
            try {
                file.Close();
            } catch (const xException&) {
            }
        }
    } closer{*file};
    ReadErrorMessages(*file, lookup);
}

void LoadErrorMessages(const UChar* folder) noexcept {
    const String base = (folder == nullptr || *folder == 0) ? String(kMessageFolder) : String(folder);
    try {
        LoadErrorMessageFile(base + String(u"kernel_errors.xml"), &FindErrorEntry);
        LoadErrorMessageFile(base + String(u"sql_errors.xml"), &ksql::FindErrorEntry);
    } catch (...) {
        // Messages are a convenience: without them every failure still carries its code and texts.
    }
}

namespace {

void FreeTexts(ErrorEntry* map, u32 count) noexcept {
    for (u32 i = 0; i < count; ++i) {
        delete[] map[i].text;
        map[i].text = nullptr;
    }
}

}  // namespace

void FreeErrorMessages() noexcept {
    FreeTexts(gErrorMap, gErrorMapSize);
    FreeTexts(ksql::gErrorMap, ksql::gErrorMapSize);
}

}  // namespace kor
