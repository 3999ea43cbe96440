/*
 * Moves dump text between UTF-16 in memory and the bytes of a file, a block at a time in both
 * directions. Output gathers in `mText` until `Write` turns it into bytes; on input, `Fill`
 * replaces a used-up `mText` with the next decoded block. `Create` has to come before any text
 * that may spill, since `Write` needs the file. Only `Close` keeps a dump: an output destroyed
 * while its file is open throws the file out.
 */
#include "sql/dump/dump_text_io.h"

#include <algorithm>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/io/file_win.h"
#include "kshared/text/conversion.h"
#include "kshared/text/file_signatures.h"

namespace kor::ksql {

namespace {

std::unique_ptr<StreamConverter> ConverterFor(std::string_view name, StreamConverter::EUnmappable unmappable) {
    return std::make_unique<StreamConverter>(ConverterNameFor(name).c_str(), unmappable);
}

}  // namespace

// ---------------------------------------------------------------- DumpTextOutput

DumpTextOutput::DumpTextOutput(const smart_ptr<I_Location>& location, const String& encoding)
    : mLocation(location), mEncoding(encoding.toUTF8()) {
    // A dump that loads changed is no dump: a character the encoding lacks refuses it.
    if (!mEncoding.empty() && !IsUtf16LittleEndianName(mEncoding))
        mConverter = ConverterFor(mEncoding, StreamConverter::EUnmappable::kRefused);
}

DumpTextOutput::~DumpTextOutput() {
    if (!mFile || !mFile->get_IsOpen()) return;
    // Only a failure leaves the file open here; it is the one the caller hears of. A
    // half-written script would load as a shorter dump: it goes.
    try {
        mFile->ThrowOut();
    } catch (...) {
    }
}

void DumpTextOutput::Create() {
    mFile = CreateFileA(mLocation.get());
    mFile->Create();
    i32 count = 0;
    const char* mark = Get_FileSignature_ByName(mEncoding.c_str(), count);
    if (count > 0) mFile->Write(mark, static_cast<u32>(count));
}

// Digits come out lowest first, so they fill the buffer from its end: 407 stores 7, 0, 4 and reads
// forward as "407". The loop runs once even for 0, and 24 places hold the 20 digits of the largest
// u64.
void DumpTextOutput::AppendNumber(u64 number) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (; p != end; ++p) mText.push_back(static_cast<char16_t>(*p));
}

void DumpTextOutput::Write(bool last) {
    mBytes.clear();
    if (mConverter) {
        mConverter->FromUnicode(mText, last, mBytes);
    } else {
        // Low byte first whatever the machine's own order: the unit 0x20AC becomes the bytes AC
        // 20.
        mBytes.resize(mText.size() * 2);
        for (size_t i = 0; i < mText.size(); ++i) {
            mBytes[2 * i] = static_cast<char>(mText[i] & 0xFF);
            mBytes[2 * i + 1] = static_cast<char>(mText[i] >> 8);
        }
    }
    mText.clear();
    if (!mBytes.empty()) mFile->Write(mBytes.data(), static_cast<u32>(mBytes.size()));
}

// If this last write throws, the file is still open, and the destructor then removes the
// incomplete dump.
void DumpTextOutput::Close() {
    Write(true);
    mFile->Close();
}

// ---------------------------------------------------------------- DumpTextInput

DumpTextInput::DumpTextInput(const smart_ptr<I_Location>& location, const String& encoding)
    : mFile(CreateFileA(location.get())) {
    mFile->Open();
    char head[5] = {};
    mFile->put_Pos(0);
    const u32 read = mFile->Read(head, static_cast<u32>(std::min<u64>(mFile->get_Length(), sizeof head)));
    u32 markLength = 0;
    const char* detected = DetectFileSignature(head, read, markLength);
    // Decoding starts behind the mark, which would otherwise reach the script as its first
    // character.
    mFile->put_Pos(markLength);
    const std::string name = detected != nullptr ? std::string(detected) : encoding.toUTF8();
    // Without a mark and a name, the text is UTF-8, the default narrow encoding.
    if (!IsUtf16LittleEndianName(name))
        mConverter =
            ConverterFor(name.empty() ? std::string("UTF-8") : name, StreamConverter::EUnmappable::kSubstituted);
}

DumpTextInput::~DumpTextInput() {
    if (!mFile->get_IsOpen()) return;
    try {
        // An exception that left a destructor would end the program.
        mFile->Close();
    } catch (...) {
    }
}

void DumpTextInput::Close() { mFile->Close(); }

bool DumpTextInput::Fill() {
    mText.clear();
    mPosition = 0;
    // A block may decode to no character, such as a single byte of UTF-16; returning then would
    // look like the end of the file to `Next`.
    while (!mEnded && mText.empty()) {
        const u64 length = mFile->get_Length();
        const u64 position = mFile->get_Pos();
        const u64 left = length > position ? length - position : 0;
        const u32 count = static_cast<u32>(std::min<u64>(left, kBlockBytes));
        mBytes.resize(count);
        const u32 read = count != 0 ? mFile->Read(mBytes.data(), count) : 0;
        mBytes.resize(read);
        // Only an empty read ends the text, so the converter gets a final call without bytes that
        // tells it nothing follows.
        const bool last = read == 0;
        if (mConverter) {
            mConverter->ToUnicode(mBytes, last, mText);
        } else {
            // With 5 bytes here, two units are made and the fifth byte waits to be joined to the
            // next block.
            mCarry += mBytes;
            const size_t units = mCarry.size() / 2;
            mText.resize(units);
            for (size_t i = 0; i < units; ++i)
                mText[i] = static_cast<char16_t>(static_cast<unsigned char>(mCarry[2 * i]) |
                                                 static_cast<unsigned char>(mCarry[2 * i + 1]) << 8);
            mCarry.erase(0, units * 2);
        }
        if (last) mEnded = true;
    }
    return !mText.empty();
}

}  // namespace kor::ksql
