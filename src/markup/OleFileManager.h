// Writing side of a compound file: one root storage, at most one sub-storage of it kept open, and
// whole streams written in one call. While it is open the file is this manager's alone: a second
// open of it, from this process or another, fails until this one closes it. The file works in direct mode:
// every change is committed to the disk file at once (through a temporary file renamed over it, so a failed
// write leaves the old file whole), and the file written is always compact.
#pragma once

#include "platform/FileLock.h"
#include "platform/Types.h"
#include "util/CompoundFile.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace qx::markup {

using qx::util::CompoundElement;
using qx::util::CompoundFile;

// An open stream of a compound file. Reads and writes go to the stream's content; what is written
// reaches the disk file with the owner's next commit or when the owner closes the file.
class COleStreamFile {
public:
    bool IsOpen() const { return m_element != nullptr; }
    void Close()
    {
        m_element.reset();
        m_position = 0;
    }
    QString GetName() const { return m_element ? m_element->Name() : QString(); }
    qint64 GetLength() const { return m_element ? m_element->Data().size() : 0; }
    void SeekToBegin() { m_position = 0; }
    // Bytes read, at most count; 0 at the end or when closed.
    qint64 Read(void* buffer, qint64 count);
    // False when the stream is closed or read-only.
    bool Write(const void* buffer, qint64 count);

private:
    friend class COleFileManager;
    std::shared_ptr<CompoundElement> m_element;
    qint64 m_position = 0;
    bool m_writable = false;
};

class COleFileManager {
public:
    COleFileManager();
    virtual ~COleFileManager();
    COleFileManager(const COleFileManager&) = delete;
    COleFileManager& operator=(const COleFileManager&) = delete;

    // Creates the file, replacing one of that name that nobody holds open, and keeps it open as the
    // root.
    BOOL CreateRootStorage(const QString& path);
    // Opens an existing file that nobody else holds open; on failure what was open stays open.
    BOOL OpenRootStorage(const QString& path);
    void Close();
    BOOL IsOpen() const { return m_pRoot != nullptr; }
    const QString& GetPath() const { return m_strPath; }
    // The root storage, null when none is open.
    CompoundElement* GetRoot() const { return m_pRoot ? &m_pRoot->Root() : nullptr; }
    CompoundElement* GetCurrentStorage() const { return m_pCurrent.get(); }

    // Creates a sub-storage of the root (replacing an element of that name); it becomes current.
    CompoundElement* CreateStorage(const QString& name);
    BOOL StorageExists(const QString& name) const;
    CompoundElement* OpenStorage(const QString& name);
    BOOL DeleteStorage(const QString& name);

    // storage null = the root.
    BOOL WriteStream(CompoundElement* storage, const QString& name, const void* bytes, qint64 length);
    BOOL CreateStream(CompoundElement* storage, const QString& name, std::unique_ptr<COleStreamFile>& stream);
    BOOL ImportFile(CompoundElement* storage, const QString& streamName, const QString& filePath);
    BOOL ReplaceStreamFromFile(CompoundElement* storage, const QString& streamName, const QString& filePath);
    BOOL DeleteElement(CompoundElement* storage, const QString& name);
    // The first element of the storage, opened read-only when it is a stream; null otherwise.
    COleStreamFile* OpenFirstStream(CompoundElement* storage);
    // Copies the file into a fresh one and puts that in its place.
    BOOL Defragment();

private:
    BOOL Commit();
    void ReleaseCurrent();
    BOOL DestroyAndCommit(CompoundElement* storage, const QString& name);
    // Defragment, reporting a failure.
    BOOL Compact();

    QString m_strPath;
    std::unique_ptr<CompoundFile> m_pRoot;
    qx::FileLock m_lock;
    std::shared_ptr<CompoundElement> m_pCurrent;
    COleStreamFile m_stream;
    // Streams handed out by CreateStream may still be written after the last commit.
    bool m_bStreamsOut = false;
};

} // namespace qx::markup
