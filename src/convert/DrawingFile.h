// A drawing read for a conversion or a report and nothing else: its display list, its markup
// (the markup file beside it, else the default one) and the first page's extents, read the way a
// document window reads them but with no window, no view and no frame.
#pragma once

#include "convert/DocumentConversion.h"
#include "markup/Annotate.h"
#include "platform/Types.h"

#include <QString>
#include <memory>
#include <utility>

class CZuvezed;

namespace qx::app {
class PrivateFolder;
}

namespace qx::convert {

class CDrawingFile {
public:
    CDrawingFile();
    ~CDrawingFile();
    CDrawingFile(const CDrawingFile&) = delete;
    CDrawingFile& operator=(const CDrawingFile&) = delete;

    // FALSE when the path is no regular file, no probe recognises it, the reader left no page,
    // the load was cancelled or it took more work than its size allows. A drawing opened to be
    // converted once (`readOnce`) has its pages read once, in order, from the first on.
    BOOL Open(const QString& path, const CONVERSIONREQUEST& request, bool readOnce = false);

    CZuvezed* GetModel() const { return m_pModel.get(); }
    CAnnotate* GetAnnotate() { return &m_Annotate; }
    int GetPageCount() const { return m_nPageCount; }
    double GetFileRotation() const;
    // The private copy the drawing was read from (an archive entry), removed with this object.
    void SetTempFilePath(const QString& path) { m_strTempFile = path; }
    // The private folder an archive's entries were extracted into, kept while this drawing is.
    void KeepFolder(std::shared_ptr<qx::app::PrivateFolder> folder) { m_folder = std::move(folder); }

    // What a conversion of the first page (or of every page) reads.
    CONVERSIONSOURCE GetConversionSource();
    BOOL WriteAnalysisLog(const QString& path) const;
    BOOL WritePageInfoLog(const QString& path) const;

private:
    std::unique_ptr<CZuvezed> m_pModel;
    CAnnotate m_Annotate;
    int m_nPageCount = 0;
    SIZE m_sizePage{0, 0};
    QString m_strTempFile;
    std::shared_ptr<qx::app::PrivateFolder> m_folder;
};

// The markup file beside a drawing: the extension of the file name replaced by the markup
// extension setting ("qxm"), or that extension appended when the file name has none.
QString MarkupPathFor(const QString& drawingPath);

// Reading a drawing: only regular files (a FIFO would block the probes' open for ever, a device
// or a folder is no drawing), and a load is judged by what it left in the display list.
bool IsRegularFile(const QString& path);
HRESULT DetectRegularFileType(const QString& path, int& type, const qx::model::LoadOptions& options);
bool LoadedSomething(const CZuvezed& model);

} // namespace qx::convert
