#include "convert/DrawingFile.h"

#include "app/PrivateFolder.h"
#include "convert/DocumentLogs.h"
#include "markup/MarkupDefaults.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/Progress.h"
#include "readers/FileLoad.h"
#include "util/PathHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace qx::convert {

namespace {

// Escape pressed while the readers ran: the load stops where it was and counts as failed.
bool LoadCancelled()
{
    return qx::Progress().SetProgress(-1) == FALSE;
}

} // namespace

bool IsRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

HRESULT DetectRegularFileType(const QString& path, int& type, const qx::model::LoadOptions& options)
{
    return IsRegularFile(path) ? qx::model::DetectFileType(path, type, options) : E_FAIL;
}

bool LoadedSomething(const CZuvezed& model)
{
    // The loader answers success whatever the reader did, and a reader that gave up leaves no
    // loaded first page. A file that took more steps than its size allows is refused whole: what
    // was read before the cut would pass for the drawing.
    return !LoadCancelled() && !qx::model::IsWorkCut(model) && model.GetPageCount() > 0 &&
           model.GetPage(0).loaded != 0;
}

QString MarkupPathFor(const QString& drawingPath)
{
    // The extension belongs to the file name: a dot in a folder name is part of that name. Open,
    // save and reload all take the "Extension" setting, so a markup saved under one extension is
    // the one the next open reads.
    const QString& extension = theMarkupDefaults.Extension;
    return qx::util::ReplaceExtension(drawingPath, extension.isEmpty() ? QStringLiteral("qxm") : extension);
}

CDrawingFile::CDrawingFile() = default;

CDrawingFile::~CDrawingFile()
{
    if (!m_strTempFile.isEmpty())
        QFile::remove(m_strTempFile);
}

BOOL CDrawingFile::Open(const QString& given, const CONVERSIONREQUEST& request, bool readOnce)
{
    const QString path = QFileInfo(given).absoluteFilePath();
    m_Annotate.SetUserName(reinterpret_cast<const char16_t*>(request.userName.utf16()));
    m_pModel = std::make_unique<CZuvezed>();
    m_pModel->SetResolution(0, 0);
    int type = 0;
    if (FAILED(DetectRegularFileType(path, type, request.load)))
        return FALSE;
    qx::Progress().BeginProgress();
    m_pModel->SetLoadOptions(request.load);
    // Known before the first page is read: its reader can then start on the pages after it.
    m_pModel->SetPagesReadOnce(readOnce);
    ApplyImportSwitches(*m_pModel, request);
    qx::model::LoadDrawingFile(path, type, m_pModel.get(), 0);
    if (!LoadedSomething(*m_pModel))
        return FALSE;
    m_nPageCount = m_pModel->GetPageCount();
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    m_pModel->GetPageExtents(0, minX, minY, maxX, maxY);
    m_sizePage = SIZE{maxX + 1, maxY + 1};
    m_Annotate.SetPageSize(m_sizePage.cx, m_sizePage.cy);
    // A missing or unreadable markup file is not worth a message: the drawing opens without it.
    LoadMarkupOrDefault(m_Annotate, MarkupPathFor(path));
    // New texts of the markup stand upright in the rotation the drawing starts in (markup read
    // later, from XML, takes that angle), as in a window.
    m_Annotate.SetTextAngle(360.0 - ConversionStartRotation(request, GetFileRotation()));
    return TRUE;
}

double CDrawingFile::GetFileRotation() const
{
    return m_pModel ? static_cast<double>(m_pModel->GetRotation()) : 0.0;
}

CONVERSIONSOURCE CDrawingFile::GetConversionSource()
{
    CONVERSIONSOURCE source;
    source.model = m_pModel.get();
    source.currentPage = 0;
    source.pageCount = m_nPageCount;
    source.pageWidth = m_sizePage.cx;
    source.pageHeight = m_sizePage.cy;
    source.markup = &m_Annotate;
    m_Annotate.GetElementCount(&source.markupElementCount);
    return source;
}

BOOL CDrawingFile::WriteAnalysisLog(const QString& path) const
{
    if (!m_pModel)
        return FALSE;
    return qx::convert::WriteAnalysisLog(path, *m_pModel, m_sizePage.cx, m_sizePage.cy, m_nPageCount);
}

BOOL CDrawingFile::WritePageInfoLog(const QString& path) const
{
    if (!m_pModel)
        return FALSE;
    return qx::convert::WritePageInfoLog(path, *m_pModel, m_nPageCount);
}

} // namespace qx::convert
