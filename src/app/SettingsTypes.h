// Small records the settings object hands out: drawing scales, paper sizes and the stored font
// description.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <cstddef>

// One drawing scale, read as first : second (1 : 100 means one drawing unit stands for 100 real
// units).
struct DRAWINGSCALE {
    std::int32_t first = 1;
    std::int32_t second = 1;
    friend bool operator==(const DRAWINGSCALE&, const DRAWINGSCALE&) = default;
};

// One entry of the built-in paper table. The names point into constant text of the program.
struct PAPERINFO {
    int unit = 0;       // 0: millimetres, otherwise inches
    double width = 0.0; // in the entry's unit
    double height = 0.0;
    const char* longName = nullptr;
    const char* shortName = nullptr;
};

// The 92-byte font description stored in the profile (and in markup files). The layout is the
// Windows one so stored records stay interchangeable; the face name is UTF-16LE.
struct LOGFONTW {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};

    static constexpr std::size_t kStoredSize = 92;

    // The face name as text (up to the first terminator).
    QString FaceName() const;
    // Sets the face name, cut to 31 characters so a terminator always remains.
    void SetFaceName(const QString& face);

    // The stored record, little-endian, exactly kStoredSize bytes.
    QByteArray ToBytes() const;
    // Copies stored bytes over the start of the record, at most kStoredSize of them; a shorter
    // block leaves the rest of the record as it was.
    void OverwriteFromBytes(const QByteArray& bytes);

    friend bool operator==(const LOGFONTW&, const LOGFONTW&) = default;
};
