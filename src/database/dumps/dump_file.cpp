#include "database/dumps/dump_file.h"

#include "kshared/io/file_win.h"

namespace kor {

DumpFile::DumpFile(const smart_ptr<I_Location>& location, Use use) : mFile(CreateFileA(location.get())), mUse(use) {
    if (use == Use::kCreate)
        mFile->Create();
    else
        mFile->Open();
    mStream = CreateFileIterator(mFile.get());
}

DumpFile::~DumpFile() {
    if (!mFile->get_IsOpen()) return;
    // Only an exception leaves the file open here: it is the failure the caller hears of, so
    // a second one from closing is dropped. A half-written dump would load as a shorter one: it
    // goes; a file read stays.
    try {
        mStream = nullptr;
        if (mUse == Use::kCreate)
            mFile->ThrowOut();
        else
            mFile->Close();
    } catch (...) {
    }
}

void DumpFile::Finish() {
    mStream->Flush();
    mStream = nullptr;
    mFile->Close();
}

}  // namespace kor
