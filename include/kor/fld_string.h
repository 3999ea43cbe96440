#pragma once

#include "kshared/base/string.h"
#include "kshared/base/unknown.h"

namespace kor {

class BitSet;
class I_Value;

// What a field holding text adds: an index by words (one key per word instead of one per
// value), the three substring searches, and the words its index keeps for a text.
//
// The searches take the value searched for, the records to search (null: the whole table)
// and `noIndex` (not 0: read the records one by one); the result is null when no record
// matches.
class I_FldString : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 607;

    virtual bool get_IndexByWords() const = 0;
    virtual void put_IndexByWords(bool byWords) = 0;
    // Whether the current value keeps its text as bytes of its encoding, not UTF-16 units.
    virtual bool get_IsSingleByte() const = 0;
    virtual smart_ptr<BitSet> FindStartsWith(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                             u32 noIndex) = 0;
    virtual smart_ptr<BitSet> FindEndsWith(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                           u32 noIndex) = 0;
    virtual smart_ptr<BitSet> FindContains(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                           u32 noIndex) = 0;
    // The words of `text` that the field's index would keep as keys, joined by single
    // blanks; empty without an index by words.
    virtual String GetIndexedWords(const String& text) = 0;
    // Throws 0x62507 when the field's storage encoding lacks a character of the current
    // value, or 0x80511 when its bytes do not fit the field's room: a table asks before it
    // stores any value of a record.
    virtual void CheckValueStorable() = 0;

protected:
    ~I_FldString() override = default;
};

}  // namespace kor
