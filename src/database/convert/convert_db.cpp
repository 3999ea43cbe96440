// The entry of the conversion of previous databases, and the reader it reads them through.

#include <cstring>
#include <string>

#include "database/convert/previous_conversion.h"
#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kshared/io/db_file_names.h"
#include "kshared/io/location.h"

namespace kor {

namespace {

// The previous kernel keeps its own caches, of this size.
constexpr u32 kPreviousCacheSize = 8 * 1024 * 1024;

std::unique_ptr<I_PreviousKernel>& InstalledKernel() {
    static std::unique_ptr<I_PreviousKernel> kernel;
    return kernel;
}

std::string Narrow(const UChar* text) { return String(text).toUTF8(); }

// Closes the previous database on every way out; on the way of an exception its own failure
// to close would only hide the one that ends the conversion.
class OpenedPrevious {
public:
    explicit OpenedPrevious(I_PreviousDatabase& database) : mDatabase(database) {}
    ~OpenedPrevious() {
        if (!mOpen) return;
        try {
            mDatabase.CloseDataBase();
        } catch (...) {
        }
    }
    OpenedPrevious(const OpenedPrevious&) = delete;
    OpenedPrevious& operator=(const OpenedPrevious&) = delete;

    void Open(const char* path) {
        mDatabase.OpenDataBase(path);
        mOpen = true;
    }
    void Close() {
        mOpen = false;
        mDatabase.CloseDataBase();
    }

private:
    I_PreviousDatabase& mDatabase;
    bool mOpen = false;
};

}  // namespace

std::unique_ptr<I_PreviousKernel> InstallPreviousKernel(std::unique_ptr<I_PreviousKernel> kernel) {
    InstalledKernel().swap(kernel);
    return kernel;
}

void ConvertDB_1_2(const smart_ptr<I_Location>& source, const smart_ptr<I_Location>& target, bool withRecords,
                   const char* key, const char* structureKey, u32 segmentSize) {
    I_PreviousKernel* kernel = InstalledKernel().get();
    if (kernel == nullptr) throw xFeatureError(err::kFeatureNotSupported, String("ConvertDB_1_2"));
    if (!source || !target) throw xInternalError(err::kNullArgument, "ConvertDB_1_2");

    kernel->Start(kPreviousCacheSize);
    kernel->SetExtensions(Narrow(gDescriptionExt).c_str(), Narrow(gMainDataFileExt).c_str(),
                          Narrow(gBlobsDataFileExt).c_str(), Narrow(gIndexDataFileExt).c_str());
    std::unique_ptr<I_PreviousDatabase> previous = kernel->NewDatabase();
    if (key != nullptr) previous->SetEncryption(std::string_view(key, std::strlen(key)));
    if (structureKey != nullptr)
        previous->SetStructureEncryption(std::string_view(structureKey, std::strlen(structureKey)));

    // A source that does not open fails here, before anything of the target exists.
    OpenedPrevious opened(*previous);
    const smart_ptr<I_Disk_Location> disk = query_interface<I_Disk_Location>(source);
    opened.Open((disk ? disk->get_Path() : source->get_LocationText()).toUTF8().c_str());
    PreviousConversion(*previous, withRecords).Run(target, segmentSize);
    opened.Close();
}

}  // namespace kor
