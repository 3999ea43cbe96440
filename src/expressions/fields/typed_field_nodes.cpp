#include "expressions/fields/typed_field_nodes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/values/value_string.h"

namespace kor {

namespace {

// Texts longer than this are read whole before they are parsed; a number fits well within.
constexpr u32 kNumberWindow = 128;

template <class Unit>
bool IsBlank(Unit c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <class Unit>
int DigitValue(Unit c, u32 base) noexcept {
    int digit = -1;
    if (c >= '0' && c <= '9')
        digit = int(c - '0');
    else if (c >= 'a' && c <= 'f')
        digit = int(c - 'a') + 10;
    else if (c >= 'A' && c <= 'F')
        digit = int(c - 'A') + 10;
    return digit >= 0 && u32(digit) < base ? digit : -1;
}

// Blanks, a sign and the digits that follow, wrapping at 64 bits; `hexPrefix` lets "0x" start
// hexadecimal digits.
template <class Unit>
i64 ParseInteger(const Unit* p, const Unit* end, bool hexPrefix) noexcept {
    while (p < end && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    u32 base = 10;
    if (hexPrefix && end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
        base = 16;
        p += 2;
    }
    u64 number = 0;
    for (int digit; p < end && (digit = DigitValue(*p, base)) >= 0; ++p) number = number * base + u64(digit);
    return static_cast<i64>(negative ? 0 - number : number);
}

// Whether a number that from_chars found out of range is too small rather than too large: the
// place of its first significant digit plus its exponent is negative. `base` is 10 or 16; a
// hexadecimal digit is worth four binary places of the 'p' exponent.
bool IsTiny(const char* p, const char* end, int base) noexcept {
    const char mark = base == 16 ? 'p' : 'e';
    i64 place = 0;
    bool point = false, significant = false;
    for (; p < end && (*p | 0x20) != mark; ++p) {
        if (*p == '.') {
            point = true;
        } else if (significant) {
            if (!point) ++place;
        } else if (*p != '0') {
            significant = true;
            place = point ? place - 1 : 0;
        } else if (point) {
            --place;
        }
    }
    if (base == 16) place *= 4;
    i64 exponent = 0;
    bool negative = false;
    if (p < end && ++p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (exponent < (i64(1) << 40)) exponent = exponent * 10 + (*p - '0');
    return place + (negative ? -exponent : exponent) < 0;
}

// A floating-point number at the start, read as the C library reads one in the C locale
// whatever the process locale is: "." is the point, "0x" starts hexadecimal digits, "inf" and
// "nan" are read, and a number out of range gives the infinity or zero of its sign.
template <class Unit>
double ParseDouble(const Unit* p, const Unit* end) noexcept {
    char narrow[kNumberWindow];
    u32 n = 0;
    while (p < end && IsBlank(*p)) ++p;
    for (; p < end && n < kNumberWindow; ++p) {
        const u32 c = u32(*p);
        if (c == 0 || c > 0x7F) break;
        narrow[n++] = char(c);
    }
    const char* at = narrow;
    const char* last = narrow + n;
    bool negative = false;
    if (at < last && (*at == '+' || *at == '-')) negative = *at++ == '-';
    if (at < last && (*at == '+' || *at == '-')) return 0.0;  // from_chars would take a second sign
    int base = 10;
    if (last - at > 2 && at[0] == '0' && (at[1] | 0x20) == 'x') {
        base = 16;
        at += 2;
    }
    double value = 0.0;
    const auto [stop, error] =
        std::from_chars(at, last, value, base == 16 ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::result_out_of_range)
        value = IsTiny(at, stop, base) ? 0.0 : std::numeric_limits<double>::infinity();
    else if (error != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

}  // namespace

// ---- numbers of a stored C type

template <class T>
bool ENode_TypeField<T>::MakeRun() {
    I_FieldEx& field = FieldEx();
    const auto* imp = dynamic_cast<const Field_Imp*>(&field);
    if (imp == nullptr || Value().get_StorageSize() != sizeof(T) || field.get_IsMethod()) return false;
    std::optional<NumberColumn> column = NumberColumn::OfFewRecords(field);
    if (!column) return false;
    const NumberColumn::EKind mine = std::is_floating_point_v<T> ? NumberColumn::EKind::kReal
                                     : std::is_signed_v<T>       ? NumberColumn::EKind::kSigned
                                                                 : NumberColumn::EKind::kUnsigned;
    smart_ptr<I_FldStorage> storage = field.get_Storage();
    auto* own = FldStorage::Of(storage.get());
    if (column->get_Kind() != mine || own == nullptr) return false;
    mRun.column = std::move(column);
    mRun.field = imp;
    mRun.storageRef = std::move(storage);
    mRun.storage = own;
    return true;
}

template <class T>
bool ENode_TypeField<T>::FillRun(RecID first) {
    Run& run = mRun;
    run.first = 0;
    const u64 slots = run.column->get_SlotCount();
    // A record beyond the data file fails its own read, which a run would not show.
    if (first > slots) return false;
    run.size = u32(std::min<u64>(kRunRecords, slots - first + 1));
    run.column->ReadRange(first, run.size, run.values, run.isNull);
    run.changes = run.storage->get_ChangeCount();
    run.dataFile = run.storage->get_DataFileObject();
    run.nullFile = run.storage->get_NullFileObject();
    run.first = first;
    return true;
}

template <class T>
bool ENode_TypeField<T>::ReadFromRun(RecID recID, T& number) {
    // NEW, OLD and the values before a change are no stored values of the record.
    if (mRunState == ERun::kRefused || !ReadsStoredValue(recID)) return false;
    if (mRunState == ERun::kUntried) {
        mRunState = MakeRun() ? ERun::kReady : ERun::kRefused;
        if (mRunState == ERun::kRefused) return false;
    }
    Run& run = mRun;
    const RecID before = run.last;
    run.last = recID;
    // A field that took another storage is read the ordinary way from then on.
    if (run.field->get_StorageObject() != run.storageRef.get()) {
        mRunState = ERun::kRefused;
        run.storageRef = nullptr;
        return false;
    }
    const FldStorage& storage = *run.storage;
    const bool unchanged = storage.get_ChangeCount() == run.changes && storage.get_DataFileObject() == run.dataFile &&
                           storage.get_NullFileObject() == run.nullFile;
    if (!(run.first != 0 && recID >= run.first && recID - run.first < run.size && unchanged)) {
        // A walk that writes as it goes reads record by record, not a run for every record,
        // until it starts again from the front.
        if (run.first != 0 && !unchanged) run.written = true;
        if (recID <= before) run.written = false;
        // Only a walk forward reads ahead; a jump reads its record alone.
        run.first = 0;
        if (run.written || recID <= before || recID - before > NumberColumn::kNearSlots || !FillRun(recID))
            return false;
    }
    const u32 at = recID - run.first;
    const bool isNull = run.isNull[at] != 0;
    TookStoredValue(recID, isNull);
    number = isNull ? T{} : static_cast<T>(run.values[at]);
    return true;
}

template <class T>
T ENode_TypeField<T>::Read(RecID recID) {
    if (T number{}; ReadFromRun(recID, number)) return number;
    GoToRecord(recID);
    if (mIsNull) return T{};
    const I_Value& value = Value();
    if (value.get_StorageSize() < sizeof(T)) {
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(value.get_Double());
        else
            return static_cast<T>(value.get_ULLong());
    }
    T number;
    std::memcpy(&number, value.begin(), sizeof(T));
    return number;
}

template <class T>
i32 ENode_TypeField<T>::get_Long(RecID recID) {
    const T number = Read(recID);
    if constexpr (std::is_floating_point_v<T>)
        return TruncateDouble<i32>(number);
    else
        return static_cast<i32>(static_cast<u32>(number));
}

template <class T>
i64 ENode_TypeField<T>::get_LLong(RecID recID) {
    const T number = Read(recID);
    if constexpr (std::is_floating_point_v<T>)
        return TruncateDouble<i64>(number);
    else
        return static_cast<i64>(number);
}

template <class T>
double ENode_TypeField<T>::get_Double(RecID recID) {
    return static_cast<double>(Read(recID));
}

template class ENode_TypeField<bool>;
template class ENode_TypeField<u8>;
template class ENode_TypeField<i16>;
template class ENode_TypeField<u16>;
template class ENode_TypeField<i32>;
template class ENode_TypeField<u32>;
template class ENode_TypeField<i64>;
template class ENode_TypeField<u64>;
template class ENode_TypeField<float>;
template class ENode_TypeField<double>;

// ---- numbers read from a text

ENode_StringField::ENode_StringField(const smart_ptr<I_Field>& field, ETriggerAlias alias) : ENode_Field(field, alias) {
    if (HasValue()) mBinary = static_cast<I_ValueBinary*>(Value().QueryInterface(I_ValueBinary::kIID));
}

i64 ENode_StringField::ParseAsInteger(RecID recID, ENumberForm form) {
    GoToRecord(recID);
    if (mIsNull) return 0;
    const bool hex = form == ENumberForm::kLLong;
    if (mBinary != nullptr) {
        const u8* data = mBinary->get_Data();
        return ParseInteger(data, data + mBinary->get_DataLength(), hex);
    }
    const I_Value& value = Value();
    if (value.get_StringLength() < kNumberWindow) {
        UChar window[kNumberWindow];
        const UChar* end = value.get_String(window, i32(kNumberWindow));
        return ParseInteger<UChar>(window, end, hex);
    }
    const String text = value.get_String(-1);
    return ParseInteger(text.begin(), text.end(), hex);
}

double ENode_StringField::ParseAsDouble(RecID recID) {
    GoToRecord(recID);
    if (mIsNull) return 0.0;
    if (mBinary != nullptr) {
        const u8* data = mBinary->get_Data();
        return ParseDouble(data, data + mBinary->get_DataLength());
    }
    const I_Value& value = Value();
    if (value.get_StringLength() < kNumberWindow) {
        UChar window[kNumberWindow];
        const UChar* end = value.get_String(window, i32(kNumberWindow));
        return ParseDouble<UChar>(window, end);
    }
    const String text = value.get_String(-1);
    return ParseDouble(text.begin(), text.end());
}

i32 ENode_StringField::get_Long(RecID recID) {
    return static_cast<i32>(static_cast<u32>(ParseAsInteger(recID, ENumberForm::kLong)));
}

i64 ENode_StringField::get_LLong(RecID recID) { return ParseAsInteger(recID, ENumberForm::kLLong); }

double ENode_StringField::get_Double(RecID recID) { return ParseAsDouble(recID); }

I_Collator* ENode_StringField::get_Collator() {
    if (mCollator == nullptr && HasValue())
        if (auto* text = dynamic_cast<Value_string*>(&Value())) mCollator = text->get_Collator();
    return mCollator;
}

ENode_TextField::ENode_TextField(const smart_ptr<I_Field>& field, ETriggerAlias alias)
    : ENode_StringField(field, alias) {
    mLengthState = kLengthUnbounded;
}

u32 ENode_TextField::ComputeMaxLength(RecID recID) {
    GoToRecord(recID);
    return mIsNull ? 0 : Value().get_Length();
}

// ---- the factory

smart_ptr<ENode_Field> MakeTypedFieldNode(const smart_ptr<I_Field>& field, ETriggerAlias alias) {
    if (!field) return nullptr;
    const VALUE_TYPE type = field->get_Type();
    // Code 1 is a byte of an older numbering.
    if (type == VALUE_TYPE(1)) return new ENode_TypeField<u8>(field, alias);
    switch (type) {
        case kTypeByte:
            return new ENode_TypeField<u8>(field, alias);
        case kTypeBoolean:
            return new ENode_TypeField<bool>(field, alias);
        case kTypeShort:
            return new ENode_TypeField<i16>(field, alias);
        case kTypeUShort:
            return new ENode_TypeField<u16>(field, alias);
        case kTypeMedium:
        case kTypeLong:
        case kTypeDate:
            return new ENode_TypeField<i32>(field, alias);
        case kTypeUMedium:
        case kTypeULong:
        case kTypeTime:
        case kTypeRecID:
        case kTypeObjectPtr:
            return new ENode_TypeField<u32>(field, alias);
        case kTypeLLong:
        case kTypeDateTime:
        case kTypeOID:
            return new ENode_TypeField<i64>(field, alias);
        case kTypeULLong:
            return new ENode_TypeField<u64>(field, alias);
        case kTypeFloat:
            return new ENode_TypeField<float>(field, alias);
        case kTypeDouble:
            return new ENode_TypeField<double>(field, alias);
        case kTypeString:
        case kTypeVarChar:
        case kTypeFixedBinary:
        case kTypeVarBinary:
            return new ENode_StringField(field, alias);
        case kTypeText:
            return new ENode_TextField(field, alias);
        default:
            if (alias == kAliasOld)
                throw xFeatureError(err::kFeatureNotSupported, String("Using OLD alias against BLOB field"));
            return new ENode_Field(field, alias);
    }
}

}  // namespace kor
