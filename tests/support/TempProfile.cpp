/*
 * Redirects the profile through a process-wide environment variable and reopens the store after
 * each change.
 */
#include "support/TempProfile.h"

#include "platform/ProfileStore.h"

#include <cstdlib>

namespace qx::test {

TempProfile::TempProfile()
{
    const char* previous = std::getenv("QUORVEX_CONFIG_HOME");
    // Kept apart from the value, because a variable set to empty differs from an unset one.
    m_hadPrevious = previous != nullptr;
    if (previous)
        m_previous = previous;
    setenv("QUORVEX_CONFIG_HOME", m_folder.Path().toLocal8Bit().constData(), 1);
    qx::Profile().Reopen();
}

TempProfile::~TempProfile()
{
    if (m_hadPrevious)
        setenv("QUORVEX_CONFIG_HOME", m_previous.constData(), 1);
    else
        unsetenv("QUORVEX_CONFIG_HOME");
    qx::Profile().Reopen();
}

} // namespace qx::test
