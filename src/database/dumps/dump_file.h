#pragma once

#include "kshared/io/file.h"
#include "storage/file_iterator.h"

namespace kor {

// The file of one dump or load, with the iterator the XML layer writes or reads it through.
// The file is closed when the work is done; when an exception leaves a dump half-written, the
// file is thrown out, and a file being read is closed.
class DumpFile final {
public:
    enum class Use { kCreate, kOpen };

    // Creating cuts an existing file to nothing; opening needs an existing one. The file's own
    // exception tells what went wrong.
    DumpFile(const smart_ptr<I_Location>& location, Use use);
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    const smart_ptr<I_FileIterator>& get_Stream() const { return mStream; }
    // Writes out what the iterator holds and closes the file; its failures reach the caller.
    void Finish();

private:
    smart_ptr<I_File> mFile;
    smart_ptr<I_FileIterator> mStream;
    Use mUse;
};

}  // namespace kor
