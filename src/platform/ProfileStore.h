// The user's profile: named sections holding DWORD, string and binary values, kept in one INI
// file in the profile folder (ConfigFolder()). Section and value names are case-sensitive and
// stored exactly as written, spaces, parentheses and slashes included.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <mutex>

class QSettings;

namespace qx {

class ProfileStore {
public:
    // Opens the profile file in the current profile folder.
    ProfileStore();
    // Opens a given INI file (tests, a second profile).
    explicit ProfileStore(const QString& fileName);
    ~ProfileStore();
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    // Writes what is pending and opens the profile file of the folder QUORVEX_CONFIG_HOME (or the
    // default folder) names now.
    void Reopen();
    QString FileName() const;

    // DWORD values come back as int: a stored 4294967295 reads as -1. A missing value or one that
    // is not a number gives the default.
    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    // false when the value is missing or not binary.
    bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& data) const;
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);
    bool WriteProfileBinary(const QString& section, const QString& entry, const void* data, std::size_t size);
    // A double kept as an 8-byte binary value (the IEEE bits, little-endian), so it reads back
    // exactly. A missing value, or one that is not exactly 8 bytes, gives the default.
    double GetProfileDouble(const QString& section, const QString& entry, double defaultValue) const;
    bool WriteProfileDouble(const QString& section, const QString& entry, double value);

    bool HasValue(const QString& section, const QString& entry) const;
    bool HasSection(const QString& section) const;
    QStringList SectionNames() const;
    QStringList ValueNames(const QString& section) const;
    void DeleteValue(const QString& section, const QString& entry);
    void DeleteSection(const QString& section);
    // Writes pending changes to disk; false when the file could not be written.
    bool Flush();

private:
    void Open(const QString& fileName);

    mutable std::mutex m_lock;
    std::unique_ptr<QSettings> m_settings;
};

// The application's profile store.
ProfileStore& Profile();

} // namespace qx
