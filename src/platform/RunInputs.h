// The files the program is reading from, so that nothing it writes ever takes their place. A
// run registers its inputs (a command-line conversion all of its inputs, lists and
// configurations; a document the file it shows) for as long as it uses them; every writer asks
// CheckOutputPath before it creates anything. Files are told apart by device and inode, so a
// link or another spelling of an input's path is that input too.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qx {

enum class OutputRefusal {
    None,
    // The name exists and is a folder, FIFO, device or socket: writing "a file" there would
    // block, fill a device or replace the node by a file.
    NotRegularFile,
    // The name is (or links to) a file the program is reading from.
    SameAsInput,
};

struct OUTPUTCHECK {
    OutputRefusal refusal = OutputRefusal::None;
    // SameAsInput: the input's path as it was registered.
    QString input;
    bool Refused() const { return refusal != OutputRefusal::None; }
};

// A registration of input files; they stay registered until it is cleared or destroyed.
class CRunInputs {
public:
    CRunInputs() = default;
    explicit CRunInputs(const QString& path) { Add(path); }
    ~CRunInputs() { Clear(); }
    CRunInputs(const CRunInputs&) = delete;
    CRunInputs& operator=(const CRunInputs&) = delete;

    // A path that does not name an existing file registers nothing: there is nothing to destroy.
    void Add(const QString& path);
    void Add(const QStringList& paths);
    void Clear();

private:
    std::vector<std::uint64_t> m_tokens;
};

// Whether a file may be written under this name. The name is not opened: a FIFO would block.
OUTPUTCHECK CheckOutputPath(const QString& path);

// One line naming the output and, for an input, the input: for stderr and message boxes.
QString DescribeOutputRefusal(const QString& output, const OUTPUTCHECK& check);

} // namespace qx
