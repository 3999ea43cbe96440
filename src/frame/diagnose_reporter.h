#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/io/stream.h"

namespace kor {

// One titled section of a diagnosis report. The section's header is written when the reporter
// is made, its verdict and closing line when it ends:
//
//   level 1  ***...*** (75)      level 2  the same     level 3  ==========> title
//            title                                     level 4  .....> title
//            ***...***
//
//   then the checks' own lines, then "\nAll right! " or "\nProblems found! " and " ( title )".
//
// A section of level n is shown when the report's verbosity is at least n - 1. A hidden section
// that finds problems shows itself anyway, as if the verbosity were one higher. A section whose
// caller stored no outcome ends without a verdict; without a stream nothing is written.
//
//   DiagnoseReporter section(stream, verbosity, 2, "Index: " + name);
//   section.put_Result(CheckPages());
class DiagnoseReporter {
public:
    static constexpr u32 kNoResult = 0xFFFFFFFF;

    DiagnoseReporter(I_OStream* stream, u32 verbosity, u32 level, const String& title);
    // A stream that fails while the verdict is written fails the diagnosis with its own
    // exception. While another failure leaves the section, the verdict is not written: the
    // stream may be the one that failed, and a second exception would end the process.
    virtual ~DiagnoseReporter() noexcept(false);
    DiagnoseReporter(const DiagnoseReporter&) = delete;
    DiagnoseReporter& operator=(const DiagnoseReporter&) = delete;

    // 0 when the checks found problems; any other value when all is right.
    void put_Result(u32 result) noexcept { mResult = result; }
    void put_Result(bool allRight) noexcept { mResult = allRight ? 1 : 0; }
    u32 get_Result() const noexcept { return mResult; }
    // The section has a stream and its header is out: the checks may write their lines.
    bool get_IsWriting() const noexcept { return mStream && mHeaderState == HeaderState::kShown; }

private:
    enum class HeaderState : u32 { kShown = 1, kPending = 2 };
    enum class Part { kOpening, kClosing };

    // Writes the opening or the closing line when the verbosity lets the section show; true
    // when it does, even if an empty title leaves nothing to write.
    bool PrintHeader(Part part);
    void Write(const char* text);
    void WriteTitle();

    u32 mResult = kNoResult;
    smart_ptr<I_OStream> mStream;
    u32 mVerbosity;
    String mTitle;
    u32 mLevel;
    HeaderState mHeaderState = HeaderState::kPending;
    // The failures under way when the section began.
    int mFailuresAtStart;
};

}  // namespace kor
