#include "app/SettingsTypes.h"

#include <algorithm>

namespace {

constexpr int kFaceOffset = 28;
constexpr int kFaceChars = 32;

void PutLong(QByteArray& out, int at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::int32_t GetLong(const BYTE* p)
{
    const std::uint32_t u = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                            (std::uint32_t(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}

} // namespace

QString LOGFONTW::FaceName() const
{
    int n = 0;
    while (n < kFaceChars && lfFaceName[n] != 0)
        ++n;
    return QString::fromUtf16(lfFaceName, n);
}

void LOGFONTW::SetFaceName(const QString& face)
{
    std::fill(std::begin(lfFaceName), std::end(lfFaceName), char16_t{0});
    const int n = std::min<int>(face.size(), kFaceChars - 1);
    for (int i = 0; i < n; ++i)
        lfFaceName[i] = face.at(i).unicode();
}

QByteArray LOGFONTW::ToBytes() const
{
    QByteArray out(static_cast<int>(kStoredSize), '\0');
    PutLong(out, 0, lfHeight);
    PutLong(out, 4, lfWidth);
    PutLong(out, 8, lfEscapement);
    PutLong(out, 12, lfOrientation);
    PutLong(out, 16, lfWeight);
    const BYTE flags[8] = {lfItalic,       lfUnderline,     lfStrikeOut, lfCharSet,
                           lfOutPrecision, lfClipPrecision, lfQuality,   lfPitchAndFamily};
    for (int i = 0; i < 8; ++i)
        out[20 + i] = static_cast<char>(flags[i]);
    for (int i = 0; i < kFaceChars; ++i) {
        out[kFaceOffset + 2 * i] = static_cast<char>(lfFaceName[i] & 0xFF);
        out[kFaceOffset + 2 * i + 1] = static_cast<char>(lfFaceName[i] >> 8);
    }
    return out;
}

void LOGFONTW::OverwriteFromBytes(const QByteArray& bytes)
{
    // Copy the stored bytes over the current record's bytes, so a short block changes only the
    // fields it covers, then take the fields back out.
    QByteArray merged = ToBytes();
    const int n = std::min<int>(bytes.size(), static_cast<int>(kStoredSize));
    std::copy(bytes.constBegin(), bytes.constBegin() + n, merged.begin());
    const auto* p = reinterpret_cast<const BYTE*>(merged.constData());
    lfHeight = GetLong(p);
    lfWidth = GetLong(p + 4);
    lfEscapement = GetLong(p + 8);
    lfOrientation = GetLong(p + 12);
    lfWeight = GetLong(p + 16);
    lfItalic = p[20];
    lfUnderline = p[21];
    lfStrikeOut = p[22];
    lfCharSet = p[23];
    lfOutPrecision = p[24];
    lfClipPrecision = p[25];
    lfQuality = p[26];
    lfPitchAndFamily = p[27];
    for (int i = 0; i < kFaceChars; ++i)
        lfFaceName[i] = static_cast<char16_t>(p[kFaceOffset + 2 * i] | (p[kFaceOffset + 2 * i + 1] << 8));
}
