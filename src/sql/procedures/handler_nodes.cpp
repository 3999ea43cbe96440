/*
 * Turns the error names written in WHEN and RAISE into numeric codes, runs the exception clauses
 * that match a failure, and throws user errors. Both node types resolve their texts in `Check`
 * through `ErrorNameToCode`, so a wrong name fails there, and `Handle` and `Run` work with numbers
 * alone. Clauses are two parallel lists, codes and bodies, paired by position from 1. `Handle`
 * matches against the codes that `Check` filled in, so it must come after it.
 */
#include "sql/procedures/handler_nodes.h"

#include <string>
#include <string_view>

#include "expressions/name_lists.h"
#include "frame/error_codes.h"
#include "kshared/base/error_map.h"
#include "kshared/io/stream.h"
#include "kshared/values/value_errors.h"
#include "sql/core/sql_errors.h"
#include "sql/procedures/block_nodes.h"

namespace kor::ksql {

namespace {

constexpr u32 kInitialListRoom = 10;
constexpr u32 kCodeDigits = 5;

int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `text` as a hexadecimal number the way the C library's strtol does with base 16, but
// without regard to the C locale: leading blanks, a sign and a "0x" are taken. Answers whether
// the whole text was read, and the value.
bool ReadWholeHex(std::string_view text, i64& value) noexcept {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The prefix is skipped only when a hex digit follows. In a bare "0x" the 0 is read as the
    // number and the x stays unread, so the text does not count as a whole number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x' && HexDigit(text[i + 2]) >= 0) i += 2;
    const size_t digits = i;
    u64 number = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        number = number * 16 + static_cast<u64>(HexDigit(text[i]));
        // Clamping after each digit keeps `number` at 0x100000000 at most, so the next
        // multiplication cannot overflow however long the text is.
        if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull + 1;  // far out of every code's range
    }
    value = negative ? -static_cast<i64>(number) : static_cast<i64>(number);
    return i > digits && i == text.size();
}

}  // namespace

u32 ErrorNameToCode(const char* text, u32 length) {
    const std::string_view written(text, length);
    i64 number = 0;
    if (ReadWholeHex(written, number)) {
        // A text that reads as hex is never looked up as a name: "62507" gives 0x62507, while
        // "ADD" is hex but three characters long and goes to the throw, as does "00000".
        if (length == kCodeDigits && number > 0) return static_cast<u32>(number);
    } else {
        const std::string name(written);
        // The kernel's names first, then the SQL layer's (which also lists kernel codes).
        const ErrorEntry* entry = kor::FindErrorEntry(name.c_str());
        if (entry == nullptr) entry = ksql::FindErrorEntry(name.c_str());
        if (entry != nullptr && entry->code != 0) return entry->code;
    }
    throw xValueError(kor::err::kValueError, StringFromUTF8(std::string(written)), String("an error code"));
}

// ---------------------------------------------------------------- Node_EcxeptionWhen

Node_EcxeptionWhen::Node_EcxeptionWhen()
    : mCodeLists(new ArrayOfSmartPtrs<ErrorCodeName_List>(kInitialListRoom)),
      mBodies(new ArrayOfSmartPtrs<I_SqlNode>(kInitialListRoom)) {}

Node_EcxeptionWhen::~Node_EcxeptionWhen() = default;

// The n-th list belongs to the n-th body, so each call here needs a matching `AddHandlerBody` in
// the same order.
void Node_EcxeptionWhen::AddErrorCodeList(smart_ptr<ErrorCodeName_List> codes) {
    mCodeLists->AddItem(std::move(codes));
}

void Node_EcxeptionWhen::AddHandlerBody(smart_ptr<I_SqlNode> body) { mBodies->AddItem(std::move(body)); }

void Node_EcxeptionWhen::put_Others(smart_ptr<I_SqlNode> body) { mOthers = std::move(body); }

void Node_EcxeptionWhen::Check(SqlEnvironment* env) {
    const u32 count = mCodeLists->get_Count();
    for (u32 i = 1; i <= count; ++i) {
        const ErrorCodeName_List& written = *mCodeLists->get_Item(i);
        // The codes are read from the names once; a check that stopped half-way reads them anew.
        if (written.get_Codes().get_Count() != written.get_Names().get_Count()) {
            // Filled apart and put in place only when every name has resolved, so a throw half-way
            // leaves the old list, whose counts still differ.
            smart_ptr<ErrorCodeName_List> read(new ErrorCodeName_List);
            for (const String& name : written.get_Names()) {
                const std::string text = name.toUTF8();
                read->AddName(name);
                read->AddCode(ErrorNameToCode(text.c_str(), static_cast<u32>(text.size())));
            }
            // `written` must not be used after this, since replacing the item can free the list it
            // refers to.
            mCodeLists->put_Item(i, read);
        }
        if (i <= mBodies->get_Count()) mBodies->get_Item(i)->Check(env);
    }
    if (mOthers) mOthers->Check(env);
}

RunSignal Node_EcxeptionWhen::Handle(u32 code, SqlEnvironment* env, const smart_ptr<Node_Explain>& explain,
                                     bool& handled) {
    handled = false;
    auto run = [&](I_SqlNode& body) -> RunSignal {
        // Set before the body runs, so it stays true when the body itself throws.
        handled = true;
        // `Run` returns a LEAVE or ITERATE as a value; `Execute` would throw it.
        if (ProceduralNode* procedural = AsProcedural(&body)) return procedural->Run(env, explain);
        body.Execute(env, explain);
        return {};
    };
    const u32 count = mCodeLists->get_Count();
    // With clauses 1 and 3 listing the code, 1 runs, 2 is skipped and 3 runs too, unless 1
    // returned a signal; OTHERS is then left out.
    for (u32 i = 1; i <= count && i <= mBodies->get_Count(); ++i) {
        if (!mCodeLists->get_Item(i)->get_Codes().Include(code)) continue;
        if (const RunSignal signal = run(*mBodies->get_Item(i))) return signal;
    }
    if (!handled && mOthers) return run(*mOthers);
    return {};
}

void Node_EcxeptionWhen::CollectBlocks(std::vector<Node_Block*>& blocks) {
    for (const smart_ptr<I_SqlNode>& body : *mBodies)
        if (ProceduralNode* procedural = AsProcedural(body.get())) procedural->CollectBlocks(blocks);
    // `AsProcedural` gives null for a null pointer, so a missing OTHERS needs no test of its own.
    if (ProceduralNode* procedural = AsProcedural(mOthers.get())) procedural->CollectBlocks(blocks);
}

void Node_EcxeptionWhen::Dump(I_OStream& stream) {
    DumpLine(stream, "Ecxeptons Catch Block");
    DumpIndentGuard level(stream);
    const u32 count = mCodeLists->get_Count();
    for (u32 i = 1; i <= count; ++i) {
        DumpLine(stream, "when");
        {
            DumpIndentGuard deeper(stream);
            mCodeLists->get_Item(i)->Dump(stream);
        }
        DumpLine(stream, "then");
        DumpIndentGuard deeper(stream);
        if (i <= mBodies->get_Count()) DumpNodeAndRelease(stream, query_interface<I_Node>(mBodies->get_Item(i).get()));
    }
    if (mOthers) {
        DumpLine(stream, "OTHERS");
        DumpNodeAndRelease(stream, query_interface<I_Node>(mOthers.get()));
    }
}

// ---------------------------------------------------------------- Node_RaiseError

Node_RaiseError::Node_RaiseError(std::string codeText, std::string message)
    : mCodeText(std::move(codeText)), mMessage(std::move(message)) {}

void Node_RaiseError::Check(SqlEnvironment*) {
    const u32 code = ErrorNameToCode(mCodeText.c_str(), static_cast<u32>(mCodeText.size()));
    if (code < gUserErrorRangeStart || code > gUserErrorRangeEnd)
        throw xStoredProcedureError(kor::err::kUserCodeOutOfRange, StringFromUTF8(mCodeText));
    // Stored only after the range test, whose two ends both count as inside. `ErrorNameToCode`
    // never returns 0, so 0 in `Run` means that no check has succeeded.
    mCode = code;
}

RunSignal Node_RaiseError::Run(SqlEnvironment*, const smart_ptr<Node_Explain>&) {
    if (mCode == 0) throw xInternalError(0x99000);
    // The message alone: a host shows the user's own words after the code.
    throw xUserError(mCode, mMessage.c_str());
}

// Prints the code as it was written, so the dump does not depend on `Check`.
void Node_RaiseError::Dump(I_OStream& stream) {
    DumpLine(stream, "RaiseError");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mCodeText));
    DumpStringLine(stream, StringFromUTF8(mMessage));
}

}  // namespace kor::ksql
