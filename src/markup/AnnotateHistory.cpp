/*
 * Stamps a new history entry with the current UTC time and copies its fields in and out; a null
 * time keeps the stored one, and null outputs are skipped.
 */
#include "markup/AnnotateHistory.h"

CAnnotateHistory::CAnnotateHistory() : m_stTime(qx::markup::UtcTimeNow()) {}

void CAnnotateHistory::Set(const QString& user, const QString& comment, int state, const SYSTEMTIME* time)
{
    m_strUser = user;
    m_strComment = comment;
    m_nState = state;
    if (time)
        m_stTime = *time;
}

void CAnnotateHistory::Get(QString* user, QString* comment, int* state, SYSTEMTIME* time) const
{
    if (user)
        *user = m_strUser;
    if (comment)
        *comment = m_strComment;
    if (state)
        *state = m_nState;
    if (time)
        *time = m_stTime;
}
