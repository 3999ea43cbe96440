#include "frame/queries/closed_file_queries.h"

#include <algorithm>
#include <array>

#include "database/header/database_header.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/version.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/file_win.h"
#include "kshared/text/number_text.h"

namespace kor {

namespace {

// A file of the previous generation has no database header; its first bytes carry its version:
//
//   0  u8   in a current file, 0xFF together with byte 1: a volume of the other byte order
//   1  u8   2 when the number at 4 is little-endian; any other value: big-endian
//   4  u32  the format version, of which the low 16 bits count
//
// In a current file these bytes belong to the volume header and come out as no listed version.
constexpr u32 kLeadSize = 8;
constexpr u8 kLittleEndianLead = 2;
constexpr u8 kSwappedLead = 0xFF;
constexpr std::array<u16, 8> kPreviousGenerationVersions = {0x1, 0x12, 0x121, 0x124, 0x180, 0x186, 0x189, 0x190};

// Files of a version below this one carry no database header.
constexpr u16 kFirstVersionWithHeader = 0x200;

String PathOf(const smart_ptr<I_Location>& location) {
    if (!location) return String();
    if (auto disk = query_interface<I_Disk_Location>(location)) return disk->get_Path();
    return location->get_LocationText();
}

// The format version of the closed file at `location`. For a file with a database header,
// `header` holds that header afterwards.
u32 ReadClosedFileVersion(const smart_ptr<I_Location>& location, DatabaseHeader& header) {
    smart_ptr<FileWin> file(new FileWin(location.get()));
    file->put_ReadOnly(true);
    file->Open();

    std::array<u8, kLeadSize> lead{};
    file->Read(lead.data(), 0, kLeadSize);
    const u16 candidate = lead[1] == kLittleEndianLead ? u16(lead[5] << 8 | lead[4]) : u16(lead[6] << 8 | lead[7]);
    if (std::ranges::find(kPreviousGenerationVersions, candidate) != kPreviousGenerationVersions.end()) {
        file->Close();
        return candidate;
    }

    const bool swapped = lead[0] == kSwappedLead && lead[1] == kSwappedLead;
    file->put_Pos(DatabaseHeader::kFileOffset);
    header.Load(file.get(), swapped);
    file->Close();
    return header.get_FormatVersion();
}

String DecimalText(u32 number) {
    UChar text[12];
    u_ultous(number, text);
    return String(text);
}

// The header of a file that has one; any other file fails.
DatabaseHeader ReadHeaderOfCurrentFile(const smart_ptr<I_Location>& location) {
    DatabaseHeader header;
    const u32 version = ReadClosedFileVersion(location, header);
    if (version >= kFirstVersionWithHeader) return header;
    if (version == 0) throw xOSFileError(err::kNotADatabaseFile, PathOf(location));
    throw xDBError(err::kUnsupportedFileVersion, DecimalText(version), DecimalText(kCurrentFormatVersion));
}

}  // namespace

u32 GetDatabaseVersion(const smart_ptr<I_Location>& location) {
    DatabaseHeader header;
    const u32 version = ReadClosedFileVersion(location, header);
    if (version == 0) throw xOSFileError(err::kNotADatabaseFile, PathOf(location));
    return version;
}

u16 GetSchemaVersion(const smart_ptr<I_Location>& location) {
    return ReadHeaderOfCurrentFile(location).get_SchemaVersion();
}

DbMode GetDatabaseMode(const smart_ptr<I_Location>& location) { return ReadHeaderOfCurrentFile(location).get_DbMode(); }

bool GetIsStructureEncrypted(const smart_ptr<I_Location>& location) {
    return ReadHeaderOfCurrentFile(location).get_IsStructureEncrypted();
}

}  // namespace kor
