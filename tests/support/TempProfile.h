// Points the profile at an empty folder of its own for the life of one test and reopens the
// application's profile store there; the folder and the store's earlier place are restored after.
#pragma once

#include "support/TempFolder.h"

#include <QByteArray>

namespace qx::test {

class TempProfile {
public:
    TempProfile();
    ~TempProfile();
    TempProfile(const TempProfile&) = delete;
    TempProfile& operator=(const TempProfile&) = delete;
    const QString& Folder() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace qx::test
