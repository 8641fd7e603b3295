// The signer's parameter file: UTF-16LE text with the byte-order mark, exactly nine lines each
// ended by CR LF (document, output, certificate file, password, reason, location, contact info,
// image file, placement). The file comes from another process, so every byte is checked: a file
// that is not exactly this shape is refused as a whole, nothing of it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qx::sign {

// Longest line in UTF-16 code units; a path or a text of the dialog fits many times over.
inline constexpr std::size_t kMaxLineUnits = 8192;
inline constexpr int kLineCount = 9;
// The byte-order mark, nine lines of the longest kind with their line ends.
inline constexpr std::size_t kMaxFileBytes = 2 + kLineCount * (kMaxLineUnits + 2) * 2;

// Where the signature is shown on the first page.
enum Placement : int {
    kPlacementNone = -1, // nothing was chosen: invisible
    kUpperLeft = 0,
    kUpperRight = 1,
    kLowerLeft = 2,
    kLowerRight = 3,
    kCenter = 4,
    kInvisible = 5,
};

struct SignParameters {
    // UTF-8.
    std::string document;
    std::string output;
    std::string certificate;
    std::string password;
    std::string reason;
    std::string location;
    std::string contact;
    std::string image;
    int placement = kPlacementNone;
};

// Reads the whole file's bytes; false with a one-line reason when they are not a parameter file.
bool ParseSignParameters(std::span<const std::uint8_t> bytes, SignParameters& out, std::string& reason);

// Reads the file at path (at most kMaxFileBytes; a larger one is refused unread) and parses it.
bool ReadSignParameterFile(const char* path, SignParameters& out, std::string& reason);

} // namespace qx::sign
