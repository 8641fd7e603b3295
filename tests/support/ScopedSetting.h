// Settings (members of the program settings, the markup defaults or any other variable) changed
// for one test and put back when the scope ends, also when an assertion leaves the test early, so
// that the next test of the program starts from the profile's values.
#pragma once

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace qx::test {

// One setting.
template <class T> class ScopedSetting {
public:
    // Keeps the value to put back; the test changes the setting itself.
    explicit ScopedSetting(T& setting) : m_setting(setting), m_saved(setting) {}
    // Keeps the value to put back and sets the one the test needs.
    ScopedSetting(T& setting, std::type_identity_t<T> value) : m_setting(setting), m_saved(setting)
    {
        m_setting = std::move(value);
    }
    ~ScopedSetting() { m_setting = std::move(m_saved); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    T& m_setting;
    T m_saved;
};

// Several settings of any types, put back in the reverse order of keeping.
class SettingsRestore {
public:
    SettingsRestore(std::initializer_list<int*> settings)
    {
        for (int* setting : settings)
            Keep(*setting);
    }
    template <class... T> explicit SettingsRestore(T*... settings) { (Keep(*settings), ...); }
    ~SettingsRestore()
    {
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
            (*it)();
    }
    SettingsRestore(const SettingsRestore&) = delete;
    SettingsRestore& operator=(const SettingsRestore&) = delete;

    template <class T> void Keep(T& setting)
    {
        m_restore.push_back([&setting, saved = setting]() mutable { setting = std::move(saved); });
    }

private:
    std::vector<std::function<void()>> m_restore;
};

} // namespace qx::test
