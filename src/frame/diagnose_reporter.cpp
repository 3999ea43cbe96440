/*
 * Ties a report section to the reporter's lifetime: the constructor writes the header, the
 * destructor the verdict. PrintHeader alone decides whether the level shows and records it in
 * mHeaderState, which the destructor reads to choose between closing the section and revealing a
 * hidden one that failed. All output passes through Write and WriteTitle, which do nothing without
 * a stream.
 */
#include "frame/diagnose_reporter.h"

#include <exception>

namespace kor {

namespace {

constexpr const char* kStars = "***************************************************************************";
constexpr const char* kLevel3Mark = "==========> ";
constexpr const char* kLevel4Mark = ".....> ";
constexpr const char* kAllRight = "All right! ";
constexpr const char* kProblemsFound = "Problems found! ";

}  // namespace

DiagnoseReporter::DiagnoseReporter(I_OStream* stream, u32 verbosity, u32 level, const String& title)
    : mStream(stream),
      mVerbosity(verbosity),
      mTitle(title),
      mLevel(level),
      mFailuresAtStart(std::uncaught_exceptions()) {
    PrintHeader(Part::kOpening);
}

DiagnoseReporter::~DiagnoseReporter() noexcept(false) {
    // Compared with the count at the start, not with zero, so that a section begun while an
    // exception is already unwinding still gets its verdict.
    if (!mStream || std::uncaught_exceptions() > mFailuresAtStart) return;
    if (mHeaderState == HeaderState::kShown) {
        // kNoResult is not zero, so without this test it would read as all right.
        if (mResult != kNoResult) {
            Write("\n");
            Write(mResult != 0 ? kAllRight : kProblemsFound);
            PrintHeader(Part::kClosing);
        }
    } else {
        if (mResult == 0) {
            // Level 2 at verbosity 0 is hidden, as 0 + 1 < 2; raised to 1 it shows. Level 4 at
            // verbosity 1 stays hidden even so.
            ++mVerbosity;
            if (PrintHeader(Part::kOpening)) {
                Write("\n");
                Write(kProblemsFound);
                PrintHeader(Part::kClosing);
            }
        }
        mHeaderState = HeaderState::kPending;
    }
}

bool DiagnoseReporter::PrintHeader(Part part) {
    if (mLevel < 1 || mLevel > 4 || mVerbosity + 1 < mLevel) return false;
    // Set before the title is tested, so an untitled section also counts as shown.
    mHeaderState = HeaderState::kShown;
    if (mTitle.isEmpty()) return true;
    if (part == Part::kClosing) {
        Write(" ( ");
        WriteTitle();
        Write(" )\n\n");
        return true;
    }
    switch (mLevel) {
        case 1:
        case 2:
            Write(kStars);
            Write("\n");
            WriteTitle();
            Write("\n");
            Write(kStars);
            Write("\n\n");
            break;
        case 3:
            Write(kLevel3Mark);
            WriteTitle();
            Write("\n");
            break;
        default:
            Write(kLevel4Mark);
            WriteTitle();
            Write("\n");
            break;
    }
    return true;
}

void DiagnoseReporter::Write(const char* text) {
    if (mStream) mStream->WriteText(text, -1);
}

void DiagnoseReporter::WriteTitle() {
    if (mStream) mStream->WriteText(mTitle.c_str(), mTitle.length());
}

}  // namespace kor
