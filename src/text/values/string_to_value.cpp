#include "text/values/string_to_value.h"

#include <optional>
#include <string>
#include <string_view>

#include "kor/enode.h"
#include "kshared/base/exception.h"
#include "kshared/values/date_time.h"
#include "kshared/values/value.h"
#include "kshared/values/value_errors.h"

namespace kor {

namespace {

[[noreturn]] void RefuseText(const I_Value& value, const String& text) {
    const std::string_view name(value.get_TypeString());
    const std::u16string type(name.begin(), name.end());
    throw xValueError(err::kValueError, std::u16string(text.begin(), text.end()).c_str(), type.c_str());
}

// Reads the node's text as a packed date, time or date-time in the format of `value`, seen
// through `Face`. False when there is no text; a text that holds no date or time that exists
// is refused with 0x62507.
template <class Face, class Packed>
bool ReadPacked(I_ENode& node, RecID recID, I_Value& value, bool (*read)(const char*, const DTFormat&, Packed&),
                Packed& packed) {
    const std::optional<String> text = node.get_String(recID, kNoLengthLimit);
    if (!text || node.IsNull()) return false;
    const smart_ptr<Face> face = query_interface<Face>(&value);
    const DTFormat* format = face ? face->get_DTFormat() : nullptr;
    if (!read(text->getBufferA(), format != nullptr ? *format : DefaultDTFormat(), packed)) RefuseText(value, *text);
    return true;
}

// Each of the three answers false when the node gives no text.

bool PutDate(I_Value& value, I_ENode& node, RecID recID) {
    switch (node.get_DataType()) {
        case kDataString: {
            i32 date = 0;
            if (!ReadPacked<I_ValueDate>(node, recID, value, Convert_str_date_aa_aux, date)) return false;
            value.put_Long(date);
            break;
        }
        case kDataDateTime:
            value.put_Long(DateOf(node.get_LLong(recID)));
            break;
        case kDataTime:
            // A time has no date; the node is still evaluated, for its NULL flag.
            node.get_LLong(recID);
            value.put_Long(0);
            break;
        default:
            value.put_Long(static_cast<i32>(node.get_LLong(recID)));
            break;
    }
    return true;
}

bool PutTime(I_Value& value, I_ENode& node, RecID recID) {
    switch (node.get_DataType()) {
        case kDataString: {
            u32 time = 0;
            if (!ReadPacked<I_ValueTime>(node, recID, value, Convert_str_time_aa_aux, time)) return false;
            value.put_ULong(time);
            break;
        }
        case kDataDate:
            // A date has no time of day: midnight.
            node.get_LLong(recID);
            value.put_ULong(0);
            break;
        default:
            // A date-time's time is its low half, like any other number's low 32 bits.
            value.put_ULong(TimeOf(node.get_LLong(recID)));
            break;
    }
    return true;
}

bool PutDateTime(I_Value& value, I_ENode& node, RecID recID) {
    switch (node.get_DataType()) {
        case kDataString: {
            i64 dateTime = 0;
            if (!ReadPacked<I_ValueDateTime>(node, recID, value, Convert_str_datetime_aa_aux, dateTime)) return false;
            value.put_LLong(dateTime);
            break;
        }
        case kDataDate:
            value.put_LLong(DateTimeEncoded(node.get_Long(recID), 0u));
            break;
        case kDataTime:
            value.put_LLong(DateTimeEncoded(0, TimeOf(node.get_LLong(recID))));
            break;
        default:
            value.put_LLong(node.get_LLong(recID));
            break;
    }
    return true;
}

}  // namespace

void StringToDateTimeValue(smart_ptr<I_Value> value, smart_ptr<I_ENode> node, RecID recID) {
    if (!value) return;
    if (!node) {
        value->put_IsNull(true);
        return;
    }
    StringToDateTimeValue(*value, *node, recID);
}

void StringToDateTimeValue(I_Value& value, I_ENode& node, RecID recID) {
    bool readable = true;
    switch (value.get_Category()) {
        case kCategorySigned:
            value.put_LLong(node.get_LLong(recID));
            break;
        case kCategoryUnsigned:
            value.put_ULLong(static_cast<u64>(node.get_LLong(recID)));
            break;
        case kCategoryReal:
            value.put_Double(node.get_Double(recID));
            break;
        case kCategoryString: {
            // An empty result comes without a text, and must not leave the previous one.
            const std::optional<String> text = node.get_String(recID, kNoLengthLimit);
            value.put_String(text ? *text : String());
            break;
        }
        case kCategoryDate:
            readable = PutDate(value, node, recID);
            break;
        case kCategoryTime:
            readable = PutTime(value, node, recID);
            break;
        case kCategoryDateTime:
            readable = PutDateTime(value, node, recID);
            break;
        default:
            break;
    }
    value.put_IsNull(!readable || node.IsNull());
}

}  // namespace kor
