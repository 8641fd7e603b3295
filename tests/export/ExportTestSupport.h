// Small helpers the export tests share: reading a written file, putting changed settings back,
// and running a piece of code under another C locale.
#pragma once

#include <QFile>
#include <QString>
#include <clocale>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qx::test {

inline std::string ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Remembers integer settings and puts them back when it goes.
class SettingsRestore
{
  public:
    SettingsRestore(std::initializer_list<int*> values)
    {
        for (int* v : values)
            m_saved.emplace_back(v, *v);
    }
    ~SettingsRestore()
    {
        for (const auto& [where, value] : m_saved)
            *where = value;
    }
    SettingsRestore(const SettingsRestore&) = delete;
    SettingsRestore& operator=(const SettingsRestore&) = delete;

  private:
    std::vector<std::pair<int*, int>> m_saved;
};

// Switches the process to a locale for its lifetime; Active() tells whether it exists here.
class ScopedLocale
{
  public:
    explicit ScopedLocale(const char* name)
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_old = old ? old : "C";
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool Active() const { return m_active; }

  private:
    std::string m_old;
    bool m_active = false;
};

} // namespace qx::test
