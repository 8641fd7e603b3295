/*
 * Keeps one process-wide table of files in use as inputs, so that a writer can ask whether an
 * output name would hit one of them. Add() records a file's device and inode under a fresh token,
 * and the CRunInputs object keeps the tokens it must take back in Clear(). CheckOutputPath()
 * compares an existing file with the table, and DescribeOutputRefusal() turns its answer into
 * text.
 */
#include "platform/RunInputs.h"

#include <QFile>
#include <algorithm>
#include <mutex>
#include <sys/stat.h>

namespace qx {

namespace {

struct RegisteredInput {
    // Tells registrations apart, not files: if two objects register the same file, clearing one
    // removes its own row and the other's still stands.
    std::uint64_t token = 0;
    dev_t device = 0;
    ino_t inode = 0;
    QString path;
};

// Conversions may run beside the window's thread (hot folders), so the table is shared.
std::mutex g_lock;
std::vector<RegisteredInput> g_inputs;
std::uint64_t g_nextToken = 1;

} // namespace

void CRunInputs::Add(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    const std::lock_guard<std::mutex> lock(g_lock);
    const std::uint64_t token = g_nextToken++;
    g_inputs.push_back({token, st.st_dev, st.st_ino, path});
    m_tokens.push_back(token);
}

void CRunInputs::Add(const QStringList& paths)
{
    for (const QString& path : paths)
        Add(path);
}

void CRunInputs::Clear()
{
    if (m_tokens.empty())
        return;
    const std::lock_guard<std::mutex> lock(g_lock);
    std::erase_if(g_inputs, [this](const RegisteredInput& input) {
        return std::find(m_tokens.begin(), m_tokens.end(), input.token) != m_tokens.end();
    });
    m_tokens.clear();
}

OUTPUTCHECK CheckOutputPath(const QString& path)
{
    OUTPUTCHECK check;
    struct stat st {};
    // stat follows links: what counts is the file a link would let us replace. A name that does
    // not exist yet (or a dangling link) is free.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return check;
    // Anything but a regular file is refused before the table is looked at, so a folder gives
    // NotRegularFile even if it was registered.
    if (!S_ISREG(st.st_mode)) {
        check.refusal = OutputRefusal::NotRegularFile;
        return check;
    }
    const std::lock_guard<std::mutex> lock(g_lock);
    // The first match wins: a file registered twice is reported under its earlier path.
    for (const RegisteredInput& input : g_inputs) {
        if (input.device == st.st_dev && input.inode == st.st_ino) {
            check.refusal = OutputRefusal::SameAsInput;
            check.input = input.path;
            break;
        }
    }
    return check;
}

QString DescribeOutputRefusal(const QString& output, const OUTPUTCHECK& check)
{
    switch (check.refusal) {
    case OutputRefusal::NotRegularFile:
        return QStringLiteral(
                   "%1 is not a regular file (a folder, FIFO, device or socket): nothing is written to it")
            .arg(output);
    case OutputRefusal::SameAsInput:
        return QStringLiteral("%1 is the same file as the input %2: it is not written over")
            .arg(output, check.input);
    case OutputRefusal::None:
        break;
    }
    return QString();
}

} // namespace qx
