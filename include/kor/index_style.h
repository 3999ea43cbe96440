#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// A named set of options for string indexes, kept by a database (`I_Database::CreateIndexStyle`)
// and given to string fields (`I_Field::put_IndexStyle`). Its options are the properties of its
// container, the I_PropertyContainer of the same object: "IgnoreLength" (words of at most this
// many characters are not indexed) and "IgnoreWords" (a text whose words are not indexed).
class KOR_API I_IndexStyle : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 901;

    virtual u32 get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual void put_Name(const String& name) = 0;
};

}  // namespace kor
