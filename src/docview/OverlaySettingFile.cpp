/*
 * Turns overlay settings into a fixed 68-byte record and back, and keeps that record in a file
 * beside the overlay. Writing encodes the whole record and replaces the file with it; reading
 * takes at most one record and hands it to the decoder, which alone decides whether it is
 * accepted. Both directions use the same table of field offsets, so a change to the layout has to
 * be made for both at once.
 */
#include "docview/OverlaySettingFile.h"

#include "app/ReplaceFile.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include <sys/stat.h>

namespace qx::docview {

namespace {

constexpr char kSignature[] = "Quorvex Overlay Setting";
// The size counts the closing NUL: 23 characters and the NUL make 24, within the field's 30 bytes.
static_assert(sizeof(kSignature) <= OVERLAYSETTING::kSignatureSize);

// Field offsets of the record.
constexpr int kVersionAt = 32;
constexpr int kOffsetXAt = 36;
constexpr int kOffsetYAt = 44;
constexpr int kScaleAt = 52;
constexpr int kUseOriginalAt = 60;
// The last field ends at 64 + 4 = 68, which is kSize; a further field needs a larger kSize too.
constexpr int kColorAt = 64;

// The bits travel through an integer so that the byte order can be fixed. The buffer must already
// reach at + 8 bytes, as nothing is checked here.
void PutDouble(QByteArray& bytes, int at, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, bytes.data() + at);
}

double GetDouble(const QByteArray& bytes, int at)
{
    const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(bytes.constData() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool IsRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

QString OverlaySettingPath(const QString& overlayPath)
{
    return overlayPath + QStringLiteral(".qco");
}

QByteArray EncodeOverlaySetting(const OVERLAYSETTING& setting)
{
    // Filling with zeros supplies the NUL that ends the signature, which the copy below leaves
    // out, and the unused bytes 30 and 31.
    QByteArray bytes(OVERLAYSETTING::kSize, '\0');
    std::memcpy(bytes.data(), kSignature, sizeof(kSignature) - 1);
    qToLittleEndian(setting.version, bytes.data() + kVersionAt);
    PutDouble(bytes, kOffsetXAt, setting.offsetX);
    PutDouble(bytes, kOffsetYAt, setting.offsetY);
    PutDouble(bytes, kScaleAt, setting.scale);
    qToLittleEndian(setting.useOriginal, bytes.data() + kUseOriginalAt);
    qToLittleEndian(setting.color, bytes.data() + kColorAt);
    return bytes;
}

bool DecodeOverlaySetting(const QByteArray& bytes, OVERLAYSETTING& setting)
{
    if (bytes.size() < OVERLAYSETTING::kSize)
        return false;
    // The signature is a text up to its NUL within the field, equal to ours in every character.
    const QByteArray field = bytes.left(OVERLAYSETTING::kSignatureSize);
    const qsizetype end = field.indexOf('\0');
    // Without a NUL all 30 bytes are compared, which cannot equal the 23 characters. A longer text
    // that merely starts like the signature fails as well.
    if (field.left(end < 0 ? field.size() : end) != QByteArray(kSignature))
        return false;
    // Decoding goes into a local record, so a refusal further down leaves the caller's settings as
    // they were.
    OVERLAYSETTING read;
    read.version = qFromLittleEndian<std::uint32_t>(bytes.constData() + kVersionAt);
    read.offsetX = GetDouble(bytes, kOffsetXAt);
    read.offsetY = GetDouble(bytes, kOffsetYAt);
    read.scale = GetDouble(bytes, kScaleAt);
    read.useOriginal = qFromLittleEndian<std::int32_t>(bytes.constData() + kUseOriginalAt);
    read.color = qFromLittleEndian<std::int32_t>(bytes.constData() + kColorAt);
    // Such numbers would place the overlay nowhere or draw it at no size: the file is not ours.
    if (!std::isfinite(read.offsetX) || !std::isfinite(read.offsetY) || !std::isfinite(read.scale) ||
        read.scale <= 0)
        return false;
    setting = read;
    return true;
}

bool ReadOverlaySetting(const QString& overlayPath, OVERLAYSETTING& setting)
{
    const QString path = OverlaySettingPath(overlayPath);
    if (!IsRegularFile(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than the record yields fewer bytes, and the decoder refuses them; bytes after
    // the record are not read.
    return DecodeOverlaySetting(file.read(OVERLAYSETTING::kSize), setting);
}

bool WriteOverlaySetting(const QString& overlayPath, const OVERLAYSETTING& setting)
{
    return qx::app::ReplaceFileContents(OverlaySettingPath(overlayPath), EncodeOverlaySetting(setting));
}

} // namespace qx::docview
