// Reads back the W2D streams our DWF writer makes: the header, then opcodes in their readable
// forms ("P n x,y ..." and parenthesised extended opcodes, images with a binary payload).
#pragma once

#include <QByteArray>
#include <string>
#include <vector>

namespace qx::test {

struct W2dOp {
    std::string name;                 // "Polyline", "Color", "View", "Image", ...
    std::vector<long long> numbers;   // every integer operand, in order
    std::vector<std::string> words;   // every other operand word
    std::vector<long long> colourMap; // images: the map's numbers (count first)
    std::string data;                 // images: the pixel bytes
    std::string text;                 // the operands as written (images: up to the payload)
};

// False (with what stands in error) when the stream does not parse to its end opcode.
bool DecodeW2d(const QByteArray& stream, std::vector<W2dOp>& ops, std::string* error = nullptr);

} // namespace qx::test
