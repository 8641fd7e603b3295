// An output file that only takes its name when it was written completely. The data go to a new
// file without a name in the final name's folder (a file created exclusively under a hidden name
// beside it where the file system has no unnamed files), so that a run killed midway leaves
// nothing; Commit flushes and syncs it and gives it the final name, replacing an older file in
// one rename. A failed write, a failed close or a file that is dropped unfinished leaves
// nothing under the final name, and an older file of that name stays as it was until the rename.
// A name that is an input being read, or that exists and is not a regular file, is refused
// before anything is created: every writer goes through here, so none can destroy an input.
#pragma once

#include "platform/RunInputs.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdio>

class COutputFile {
public:
    COutputFile() = default;
    // Removes the unfinished file.
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // E_FAIL when the name is refused (said on the prompt's note line), the folder does not
    // take a new file, or a file is already open.
    HRESULT Open(const QString& path);
    // Why the last Open refused its name; no refusal when it failed otherwise.
    const qx::OUTPUTCHECK& Refusal() const { return m_Refusal; }
    bool IsOpen() const { return m_pStream != nullptr; }
    std::FILE* Stream() const { return m_pStream; }
    // Writes all bytes; false (and the file is failed) when they were not taken.
    bool Write(const void* data, std::size_t size);
    // Marks the file as failed, for callers that write through Stream() themselves.
    void SetFailed() { m_bFailed = true; }
    bool Failed() const { return m_bFailed; }
    // S_OK when the whole file now has its final name; E_FAIL otherwise, with nothing left.
    HRESULT Commit();
    // A name the unfinished file opens under, for a library or program (of this user) that
    // writes the file for us; valid while the file is open.
    QString TempPath() const;
    // Closes and removes the unfinished file.
    void Discard();

private:
    std::FILE* m_pStream = nullptr;
    QByteArray m_TempName;
    QByteArray m_FinalName;
    bool m_bFailed = false;
    qx::OUTPUTCHECK m_Refusal;
};
