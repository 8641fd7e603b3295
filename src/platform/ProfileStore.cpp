/*
 * Keeps settings in an INI file through one QSettings object. Integers travel as decimal strings
 * and doubles as 8-byte binaries, so their methods build on the string and binary ones. Names are
 * escaped on the way in and decoded when listed. The mutex is not recursive and is taken by the
 * method that touches m_settings, so no method may call another locking one while holding it.
 * Writes change memory first; Flush() and Open() push them to disk.
 */
#include "platform/ProfileStore.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace qx {

namespace {

const QString kProfileFile = QStringLiteral("Quorvex.ini");

// QSettings reads '/' and '\' in a key as group separators and '%' is our escape, so these three are
// written as %XX; everything else (case, blanks, parentheses) QSettings keeps as it is.
QString EncodeName(const QString& name)
{
    // Nearly every name has nothing to escape and is its own key: no copy is made of it. Every
    // setting read at start goes through here.
    const auto escaped = [](QChar c) { return c == u'%' || c == u'/' || c == u'\\'; };
    if (std::none_of(name.begin(), name.end(), escaped))
        return name;
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u'/')
            out += QLatin1String("%2F");
        else if (c == u'\\')
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

// Turns back just the three sequences EncodeName() writes, so a stray % in a hand-edited key
// stays. The skip of two keeps decoded text from being read again: "a%252F" gives "a%2F", not
// "a/".
QString DecodeName(const QString& key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QStringView rest = QStringView(key).mid(i, 3);
        if (rest == u"%25" || rest == u"%2F" || rest == u"%5C") {
            out += rest == u"%25" ? u'%' : rest == u"%2F" ? u'/' : u'\\';
            i += 2;
        } else {
            out += key[i];
        }
    }
    return out;
}

// The slash added here is the sole unescaped one, so "A/B" with "C" gives "A%2FB/C" and cannot
// clash with "A" and "B/C", which gives "A/B%2FC".
QString Key(const QString& section, const QString& entry)
{
    return EncodeName(section) + u'/' + EncodeName(entry);
}

// An empty part would leave a slash at one end of the key; QSettings drops it, and the value would
// land outside its section.
bool ValidNames(const QString& section, const QString& entry)
{
    return !section.isEmpty() && !entry.isEmpty();
}

} // namespace

ProfileStore::ProfileStore()
{
    Open(ConfigFolder() + u'/' + kProfileFile);
}

ProfileStore::ProfileStore(const QString& fileName)
{
    Open(fileName);
}

ProfileStore::~ProfileStore() = default;

void ProfileStore::Open(const QString& fileName)
{
    std::lock_guard guard(m_lock);
    // Null on the call from a constructor; on Reopen() pending changes go to the old file before
    // it is let go.
    if (m_settings)
        m_settings->sync();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    m_settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}

void ProfileStore::Reopen()
{
    Open(ConfigFolder() + u'/' + kProfileFile);
}

QString ProfileStore::FileName() const
{
    std::lock_guard guard(m_lock);
    return m_settings->fileName();
}

int ProfileStore::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    if (!ValidNames(section, entry))
        return defaultValue;
    std::lock_guard guard(m_lock);
    const QVariant v = m_settings->value(Key(section, entry));
    // INI text without a type mark reads as a string, so a binary value or a list made by unquoted
    // commas gets the default here.
    if (v.typeId() != QMetaType::QString)
        return defaultValue;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok, 10);
    // Both signed and unsigned spellings pass: "-1" and "4294967295" give -1, while "4294967296"
    // gives the default.
    if (!ok || n < INT32_MIN || n > static_cast<qlonglong>(UINT32_MAX))
        return defaultValue;
    // A DWORD: values above INT_MAX read back as the negative int with the same bits.
    return static_cast<int>(static_cast<std::uint32_t>(n));
}

bool ProfileStore::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return WriteProfileString(section, entry, QString::number(static_cast<std::uint32_t>(value)));
}

QString ProfileStore::GetProfileString(const QString& section, const QString& entry,
                                       const QString& defaultValue) const
{
    if (!ValidNames(section, entry))
        return defaultValue;
    std::lock_guard guard(m_lock);
    const QVariant v = m_settings->value(Key(section, entry));
    return v.typeId() == QMetaType::QString ? v.toString() : defaultValue;
}

bool ProfileStore::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    if (!ValidNames(section, entry))
        return false;
    std::lock_guard guard(m_lock);
    // Stored as a string even when empty or numeric, so that the kind read back is the one written.
    m_settings->setValue(Key(section, entry), QVariant(value.isNull() ? QStringLiteral("") : value));
    // Says whether the file can be written, not that it was: setValue() has changed memory so far,
    // and Flush() reports the outcome.
    return m_settings->isWritable();
}

bool ProfileStore::GetProfileBinary(const QString& section, const QString& entry, QByteArray& data) const
{
    if (!ValidNames(section, entry))
        return false;
    std::lock_guard guard(m_lock);
    const QVariant v = m_settings->value(Key(section, entry));
    if (v.typeId() != QMetaType::QByteArray)
        return false;
    data = v.toByteArray();
    return true;
}

bool ProfileStore::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    if (!ValidNames(section, entry))
        return false;
    std::lock_guard guard(m_lock);
    m_settings->setValue(Key(section, entry), QVariant(data));
    return m_settings->isWritable();
}

bool ProfileStore::WriteProfileBinary(const QString& section, const QString& entry, const void* data,
                                      std::size_t size)
{
    // Null with size 0 passes and stores an empty value. The upper bound also keeps the cast below
    // from going negative, which QByteArray takes as "measure up to the zero byte".
    if ((!data && size) || size > static_cast<std::size_t>(INT32_MAX))
        return false;
    return WriteProfileBinary(section, entry,
                              QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
}

double ProfileStore::GetProfileDouble(const QString& section, const QString& entry, double defaultValue) const
{
    QByteArray bytes;
    if (!GetProfileBinary(section, entry, bytes) || bytes.size() != static_cast<qsizetype>(sizeof(double)))
        return defaultValue;
    std::uint64_t bits = 0;
    // Byte 7 is the highest: 1.0 is stored as 00 00 00 00 00 00 F0 3F and builds up to
    // 0x3FF0000000000000. Without the unsigned cast, F0 could sign-extend over the bits above it.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<std::uint8_t>(bytes[i]);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool ProfileStore::WriteProfileDouble(const QString& section, const QString& entry, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(static_cast<qsizetype>(sizeof bits), '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return WriteProfileBinary(section, entry, bytes);
}

bool ProfileStore::HasValue(const QString& section, const QString& entry) const
{
    if (!ValidNames(section, entry))
        return false;
    std::lock_guard guard(m_lock);
    return m_settings->contains(Key(section, entry));
}

bool ProfileStore::HasSection(const QString& section) const
{
    if (section.isEmpty())
        return false;
    std::lock_guard guard(m_lock);
    // QSettings knows a group by the keys in it, so a section is gone once its last value is
    // deleted.
    return m_settings->childGroups().contains(EncodeName(section));
}

QStringList ProfileStore::SectionNames() const
{
    std::lock_guard guard(m_lock);
    QStringList names;
    for (const QString& g : m_settings->childGroups())
        names.append(DecodeName(g));
    return names;
}

QStringList ProfileStore::ValueNames(const QString& section) const
{
    QStringList names;
    if (section.isEmpty())
        return names;
    std::lock_guard guard(m_lock);
    // beginGroup() changes the prefix of the shared object, so the lock must hold until
    // endGroup(); otherwise another thread's key would resolve inside this section.
    m_settings->beginGroup(EncodeName(section));
    for (const QString& k : m_settings->childKeys())
        names.append(DecodeName(k));
    m_settings->endGroup();
    return names;
}

void ProfileStore::DeleteValue(const QString& section, const QString& entry)
{
    if (!ValidNames(section, entry))
        return;
    std::lock_guard guard(m_lock);
    m_settings->remove(Key(section, entry));
}

void ProfileStore::DeleteSection(const QString& section)
{
    // remove() with an empty key clears the whole current group, here the entire file, so an empty
    // name must stop at this point.
    if (section.isEmpty())
        return;
    std::lock_guard guard(m_lock);
    m_settings->remove(EncodeName(section));
}

bool ProfileStore::Flush()
{
    std::lock_guard guard(m_lock);
    m_settings->sync();
    // A malformed line met while reading leaves the status at FormatError for good, yet the write
    // itself went through and dropped the line; only a failed write is a failed save.
    return m_settings->status() != QSettings::AccessError;
}

// Opened on the first call, so the folder is settled then; a later change of folder takes effect
// through Reopen().
ProfileStore& Profile()
{
    static ProfileStore store;
    return store;
}

} // namespace qx
