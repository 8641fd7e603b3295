// One entry of a markup element's change history.
#pragma once

#include "markup/MarkupTypes.h"

#include <QString>

class CAnnotateHistory {
public:
    // Empty texts, state 0, the current UTC time.
    CAnnotateHistory();

    void Set(const QString& user, const QString& comment, int state, const SYSTEMTIME* time);
    void Get(QString* user, QString* comment, int* state, SYSTEMTIME* time) const;

    QString m_strUser;
    QString m_strComment;
    int m_nState = 0;
    SYSTEMTIME m_stTime;
};
