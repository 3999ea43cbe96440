#pragma once

#include <array>
#include <vector>

#include "kor/picture.h"

namespace kor::test {

// DIBs written and read the long way, byte by byte, so that the conversions are checked
// against a model of the layout that shares no code with them.
//
// The pixels follow a fixed rule: an indexed bitmap uses every colour of its palette in
// turn, a 24- or 32-bit one varies each channel with x and y, and a 32-bit one also fills
// its spare byte.
struct TestDib {
    u32 width = 0;
    u32 height = 0;
    u16 bitCount = 0;
    bool topDown = false;
};

using RGB = std::array<u8, 3>;

std::vector<u8> MakeDibBytes(const TestDib& shape);
DIBPtr MakeDib(const TestDib& shape);
DIBPtr ToBlock(const std::vector<u8>& bytes);
// The colour the rule gives pixel (x, y), counted from the top left.
RGB ExpectedColor(const TestDib& shape, u32 x, u32 y);
u8 ExpectedSpare(u32 x, u32 y);

// What a block's 40-byte header says, and the colour and spare byte of one pixel.
DibHeader HeaderOf(const DIBBlock* dib);
RGB ColorAt(const DIBBlock* dib, u32 x, u32 y);
u8 SpareAt(const DIBBlock* dib, u32 x, u32 y);

}  // namespace kor::test
