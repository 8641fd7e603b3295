// The most recent internet addresses of the open-from-internet dialog, most recent first, kept in
// a profile section. Addresses are stored without a user name or password.
#pragma once

#include "app/ProfileStringList.h"

class CUrlList : public CProfileStringList {
public:
    CUrlList(const QString& sectionName, const QString& entryFormat, int size);

    // Puts the address first; the same address (in any letter case) further down moves up.
    virtual void Add(const QString& address);
    void ReadList() override;

    // The address with any "user:password@" taken out of its authority.
    static QString WithoutCredentials(const QString& address);
};
