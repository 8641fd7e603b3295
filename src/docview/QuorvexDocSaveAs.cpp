// Save As: the document converted into a format the user picks, with the view's orientation,
// pens and the overlays.
#include "docview/QuorvexDoc.h"

#include "app/Settings.h"
#include "convert/DocumentConversion.h"
#include "docview/WindowRequest.h"
#include "docview/QXCFileDialogExport.h"
#include "docview/QuorvexView.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/PathHelpers.h"

#include <QFileInfo>

#include <array>

namespace {

const QString kTextSaveAsCaption = QStringLiteral("Save As");

// A password or withheld permission is given for one conversion only: whatever way Save As
// ends, the next conversion starts unprotected.
class SecurityReset {
public:
    SecurityReset() = default;
    ~SecurityReset() { theSettings.ResetSaveSecurity(); }
    SecurityReset(const SecurityReset&) = delete;
    SecurityReset& operator=(const SecurityReset&) = delete;
};

BOOL HoldsRaster(int format)
{
    QString name, extension;
    BOOL multiPage = FALSE, raster = FALSE, rasterDocuments = FALSE;
    return theSettings.GetExportFormatInfo(format, name, extension, multiPage, raster, rasterDocuments) &&
           rasterDocuments;
}

// The display name of a filter entry: its text before the blanks ahead of "(" (the dialog shows
// the two blanks of the filter as one).
QString DisplayName(const QString& entry)
{
    const qsizetype paren = entry.lastIndexOf(QLatin1Char('('));
    return (paren >= 0 ? entry.left(paren) : entry).trimmed();
}

} // namespace

void CQuorvexDoc::OnFileSaveAs()
{
    SecurityReset reset;
    if (!m_pModel)
        return;

    const bool raster = IsRasterFile() != FALSE;
    int preselected = CSettings::FindExportFormatByName(theSettings.LastExportFormatName);
    if (raster && !HoldsRaster(preselected))
        preselected = CSettings::GetExportFormatFromName(QStringLiteral("PDF"));

    QString filter;
    theSettings.BuildExportFilter(filter, raster ? TRUE : FALSE);
    QString extension;
    theSettings.GetExportFormatExtension(preselected, extension);
    // Without a last export folder that is still there, the document's own folder: never the
    // folder the program happened to start in.
    const bool ownFolder = theSettings.SaveAsOpenFolder || !QFileInfo(theSettings.LastExportPath).isDir();
    const QString folder = ownFolder ? QFileInfo(m_strPathName).absolutePath() : theSettings.LastExportPath;
    const QString base = qx::util::JoinPath(folder, qx::util::FindFileName(m_strPathName));

    QString proposal = qx::util::ReplaceExtension(base, extension);
    QString path;
    QString filterText;
    for (;;) {
        // A name typed without an extension takes the chosen type's ("plan" saved as PDF is
        // plan.pdf): a file without one opens in no program by its name, this one's included.
        QXCFileDialogExport dialog(false, extension, proposal,
                                   QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt, filter);
        dialog.setDirectory(folder);
        dialog.AddPushButton(QXCFileDialogExport::kOptionsButton, theSettings.GetTranslatedString(0, 0));
        QString name, ext;
        BOOL multiPage = FALSE, rasterOut = FALSE, rasterDocuments = FALSE;
        if (theSettings.GetExportFormatInfo(preselected, name, ext, multiPage, rasterOut, rasterDocuments)) {
            const QStringList entries = dialog.nameFilters();
            for (int i = 0; i < entries.size(); ++i)
                if (DisplayName(entries[i]).compare(name, Qt::CaseInsensitive) == 0)
                    dialog.SetFilterIndex(i);
        }
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        path = dialog.GetPathName();
        if (path.isEmpty())
            return;
        filterText = dialog.GetSelectedFilterText();
        // The document's own file (or any file being read, or what is no regular file) is never
        // the output: the user picks another name.
        const qx::OUTPUTCHECK check = qx::CheckOutputPath(path);
        if (!check.Refused())
            break;
        qx::CurrentPrompt().Ask(
            qx::DescribeOutputRefusal(path, check) + QStringLiteral(".\nChoose another name."),
            kTextSaveAsCaption, qx::PromptButtons::Ok, qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
        preselected = CSettings::FindExportFormatByName(DisplayName(filterText));
        proposal = path;
    }
    theSettings.LastExportPath = qx::util::GetFolderPart(path);
    theSettings.LastExportFormatName = DisplayName(filterText);
    const int format = CSettings::FindExportFormatByName(theSettings.LastExportFormatName);

    qx::convert::CONVERSIONREQUEST request = qx::docview::WindowRequest(path, format);
    request.interactive = true;
    if (const CQuorvexView* view = GetFirstView()) {
        request.rotation = view->GetRotation();
        request.penTable = theSettings.UsePenTable ? view->GetPenTable() : nullptr;
        request.penVisible = view->GetPenVisibility();
        request.mirror = view->IsMirrored() ? 1 : 0;
        request.flip = view->IsFlipped() ? 1 : 0;
    }
    qx::convert::CONVERSIONSOURCE source;
    GetConversionSource(source, true);

    const qx::docview::ConvertingStatus status;
    qx::convert::ConvertDocument(source, request);
}
