/*
 * Keeps one compound file as a tree in memory and writes that tree whole to disk as changes are
 * made. A root must be created or opened first, and the lock taken with it serves the writes that
 * follow until Close. Streams handed out by CreateStream are the exception to immediate writing: a
 * flag makes Close commit them. Deleting or replacing an element ends in Defragment, which swaps
 * in a newly read tree, so element pointers fetched before it must be fetched again.
 */
#include "markup/OleFileManager.h"

#include "platform/Prompt.h"

#include <QFile>

#include <algorithm>

#include <cstring>

namespace qx::markup {

namespace {

void Message(const QString& text)
{
    qx::ShowMessage(text, QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
}

} // namespace

qint64 COleStreamFile::Read(void* buffer, qint64 count)
{
    if (!m_element || count <= 0)
        return 0;
    // The read is cut to what is left: at position 8 of a 10-byte stream, a request for 5 gives
    // min(5, 2) = 2, and the next one finds nothing left and returns 0.
    const qint64 n = std::min(count, qint64(m_element->Data().size()) - m_position);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_element->Data().constData() + m_position, std::size_t(n));
    m_position += n;
    return n;
}

bool COleStreamFile::Write(const void* buffer, qint64 count)
{
    if (!m_element || !m_writable || count < 0)
        return false;
    QByteArray& d = m_element->Data();
    // Writing past the end grows the content, while writing inside it overwrites in place: 5 bytes
    // at position 8 of a 10-byte stream make it 13 bytes long.
    if (m_position + count > d.size())
        d.resize(m_position + count);
    std::memcpy(d.data() + m_position, buffer, std::size_t(count));
    m_position += count;
    return true;
}

COleFileManager::COleFileManager() = default;

COleFileManager::~COleFileManager()
{
    Close();
}

BOOL COleFileManager::Commit()
{
    return m_pRoot && m_pRoot->Write(m_strPath, m_lock) ? TRUE : FALSE;
}

void COleFileManager::ReleaseCurrent()
{
    m_stream.Close();
    m_pCurrent.reset();
}

void COleFileManager::Close()
{
    ReleaseCurrent();
    // Streams created for the caller may have been written since the last commit.
    if (m_pRoot && m_bStreamsOut)
        Commit();
    m_bStreamsOut = false;
    m_pRoot.reset();
    m_lock.Release();
}

BOOL COleFileManager::CreateRootStorage(const QString& path)
{
    // Closing first also releases this manager's own lock, so it can create anew the very path it
    // has open; in return, a failure below leaves nothing open.
    Close();
    auto file = std::make_unique<CompoundFile>();
    // A file of that name that another manager holds open is not replaced under it.
    qx::FileLock lock;
    if ((QFile::exists(path) && !lock.TryAcquire(path)) || !file->Write(path, lock)) {
        Message(QStringLiteral("Error Creating Root Storage File"));
        return FALSE;
    }
    m_pRoot = std::move(file);
    m_strPath = path;
    m_lock = std::move(lock);
    return TRUE;
}

BOOL COleFileManager::OpenRootStorage(const QString& path)
{
    auto file = std::make_unique<CompoundFile>();
    // The file must also be writable: everything opened here is opened for writing, and only
    // by one manager at a time.
    qx::FileLock lock;
    if (!lock.TryAcquire(path) || !file->Read(path) ||
        !QFile::permissions(path).testFlag(QFileDevice::WriteUser)) {
        Message(QStringLiteral("Error OPENING Root Storage File"));
        return FALSE;
    }
    // The new file is locked and read by now, so only here is the old one closed, with a commit if
    // its streams were handed out.
    Close();
    m_pRoot = std::move(file);
    m_strPath = path;
    m_lock = std::move(lock);
    return TRUE;
}

CompoundElement* COleFileManager::CreateStorage(const QString& name)
{
    if (!m_pRoot)
        return nullptr;
    ReleaseCurrent();
    auto storage = m_pRoot->Root().CreateStorage(name);
    if (!storage)
        return nullptr;
    if (!Commit()) {
        // Takes the element out again so that the tree in memory does not hold a storage the disk
        // file lacks.
        m_pRoot->Root().Destroy(name);
        return nullptr;
    }
    m_pCurrent = std::move(storage);
    return m_pCurrent.get();
}

BOOL COleFileManager::StorageExists(const QString& name) const
{
    if (!m_pRoot)
        return FALSE;
    const auto e = m_pRoot->Root().Find(name);
    return e && e->IsStorage() ? TRUE : FALSE;
}

CompoundElement* COleFileManager::OpenStorage(const QString& name)
{
    // Checked before anything is released: asking for a missing name leaves the current storage as
    // it was.
    if (!StorageExists(name))
        return nullptr;
    ReleaseCurrent();
    m_pCurrent = m_pRoot->Root().Find(name);
    return m_pCurrent.get();
}

BOOL COleFileManager::DeleteStorage(const QString& name)
{
    if (!StorageExists(name))
        return FALSE;
    ReleaseCurrent();
    return DestroyAndCommit(GetRoot(), name) && Compact();
}

BOOL COleFileManager::WriteStream(CompoundElement* storage, const QString& name, const void* bytes,
                                  qint64 length)
{
    if (!storage)
        storage = GetRoot();
    if (!storage || length < 0 || (length > 0 && !bytes))
        return FALSE;
    if (!storage->CreateStream(name, QByteArray(static_cast<const char*>(bytes), length)))
        return FALSE;
    Commit();
    return TRUE;
}

BOOL COleFileManager::CreateStream(CompoundElement* storage, const QString& name,
                                   std::unique_ptr<COleStreamFile>& stream)
{
    // Assigned before the checks, so the caller's pointer is non-null even on failure and then
    // holds a closed stream.
    stream = std::make_unique<COleStreamFile>();
    if (!storage || !m_pRoot)
        return FALSE;
    auto e = storage->CreateStream(name);
    if (!e)
        return FALSE;
    stream->m_element = std::move(e);
    stream->m_writable = true;
    m_bStreamsOut = true;
    return TRUE;
}

BOOL COleFileManager::ImportFile(CompoundElement* storage, const QString& streamName, const QString& filePath)
{
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly)) {
        Message(QStringLiteral("unable to OPEN the file:\n") + filePath);
        return FALSE;
    }
    // A stream is held in memory with the rest of the file: the same bound as for reading one.
    const qint64 size = f.size();
    // A file over the limit is not read at all: bytes stays empty, differs from size, and ends in
    // the same message as a short read. An empty file passes, as 0 equals 0.
    const QByteArray bytes = size <= CompoundFile::kMaxFileSize ? f.readAll() : QByteArray();
    if (bytes.size() != size) {
        Message(QStringLiteral("Unable to READ the file:\n") + filePath);
        return FALSE;
    }
    if (!WriteStream(storage, streamName, bytes.constData(), bytes.size())) {
        Message(QStringLiteral("Unable to CREATE stream for the file:\n") + filePath);
        return FALSE;
    }
    return TRUE;
}

BOOL COleFileManager::ReplaceStreamFromFile(CompoundElement* storage, const QString& streamName,
                                            const QString& filePath)
{
    if (!storage)
        storage = GetRoot();
    // Compact has to come last: it replaces the tree that storage points into, and ImportFile
    // still needs that pointer.
    return DestroyAndCommit(storage, streamName) && ImportFile(storage, streamName, filePath) && Compact();
}

BOOL COleFileManager::DeleteElement(CompoundElement* storage, const QString& name)
{
    return DestroyAndCommit(storage ? storage : GetRoot(), name) && Compact();
}

BOOL COleFileManager::DestroyAndCommit(CompoundElement* storage, const QString& name)
{
    if (!storage || !storage->Destroy(name))
        return FALSE;
    Commit();
    return TRUE;
}

BOOL COleFileManager::Compact()
{
    if (Defragment())
        return TRUE;
    Message(QStringLiteral("Unable to defragment file"));
    return FALSE;
}

COleStreamFile* COleFileManager::OpenFirstStream(CompoundElement* storage)
{
    if (!storage || storage->Elements().empty() || !storage->Elements().front()->IsStream())
        return nullptr;
    // One stream object serves each call, so a pointer returned earlier now refers to the new
    // stream; closing also sets the position back to 0.
    m_stream.Close();
    m_stream.m_element = storage->Elements().front();
    m_stream.m_writable = false;
    return &m_stream;
}

BOOL COleFileManager::Defragment()
{
    if (!m_pRoot)
        return FALSE;
    CompoundFile fresh;
    for (const auto& e : m_pRoot->Root().Elements())
        if (!e->CopyInto(fresh.Root()))
            return FALSE;
    // The copy holds everything written so far. It replaces the file in one rename, so a failure
    // leaves the old file whole, and the file stays this manager's throughout.
    ReleaseCurrent();
    // The reread tree has new elements, so streams handed out earlier no longer belong to it.
    // Clearing the flag also keeps the Close on failure from writing the old tree over the file.
    m_bStreamsOut = false;
    auto reread = std::make_unique<CompoundFile>();
    if (!fresh.Write(m_strPath, m_lock) || !reread->Read(m_strPath)) {
        Close();
        return FALSE;
    }
    m_pRoot = std::move(reread);
    return TRUE;
}

} // namespace qx::markup
