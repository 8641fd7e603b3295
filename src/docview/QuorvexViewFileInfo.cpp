// The view's Page Extractor and File Information commands.
#include "app/Settings.h"
#include "convert/DocumentConversion.h"
#include "docview/WindowRequest.h"
#include "docview/FileInfoPage.h"
#include "docview/MetaData.h"
#include "docview/PageExtractor.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/PenInfoPage.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RasterInfoPage.h"
#include "model/FileTypes.h"
#include "util/PathHelpers.h"
#include "util/controls/PropertySheetLogo.h"

#include <array>
#include <cstdint>

namespace {

// The File Information sheet: each page's help topic opens in the program's help.
class CFileInfoSheet : public qx::util::CPropertySheetLogo {
public:
    using CPropertySheetLogo::CPropertySheetLogo;

protected:
    void ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic) override
    {
        qx::docview::ShowDialogHelp(page, topic);
    }
};

} // namespace

void CQuorvexView::OnPageExtractor()
{
    // Only a document of several pages, and never one that may not be saved from.
    if (!m_pDocument || !IsCommandEnabled(ID_PAGE_EXTRACTOR))
        return;
    CPageExtractor dialog(this);
    dialog.SetDocument(m_pDocument);
    if (dialog.DoModal() != QDialog::Accepted)
        return;

    QString extension, formatName;
    dialog.GetExtension(extension);
    dialog.GetFormatName(formatName);
    const QString document = m_pDocument->GetPathName();
    QString output;
    if (dialog.GetUseOriginalFolder()) {
        output = qx::util::ReplaceExtension(document, extension);
    } else {
        QString folder;
        dialog.GetOutputFolder(folder);
        output = qx::util::JoinPath(folder,
                                    qx::util::ReplaceExtension(qx::util::FindFileName(document), extension));
    }

    const double rotation =
        qx::docview::SettingsStartRotation(m_pDocument->GetFileRotation()) + theSettings.ExportRotation;
    std::array<std::int32_t, 256> visible;
    visible.fill(1);
    const int format = CSettings::FindExportFormatByName(formatName);
    qx::convert::CONVERSIONREQUEST request = qx::docview::WindowRequest(output, format);
    request.rotation = rotation;
    request.penVisible = visible.data();
    // Extracting pages means a file for every page, whatever the settings say.
    request.multiFile = 1;
    BOOL written = FALSE;
    {
        const qx::docview::ConvertingStatus status;
        written = qx::docview::ConvertWith(*m_pDocument, request);
    }
    // The person pressed "Extract Pages" and waits for files: a conversion that failed says so.
    if (!written)
        qx::convert::ReportOutputFailure(E_FAIL);
}

void CQuorvexView::OnFileInformation()
{
    CQuorvexDoc* document = m_pDocument;
    if (!document)
        return;
    CFileInfoSheet sheet(QStringLiteral("File Information"), nullptr, 0);
    sheet.SetLogoFont(theSettings.SerifFontName, 20, 700, true, false);
    sheet.AddPage(new CFileInfoPage(document));
    if (document->GetFileType() == qx::model::FT_HPGL)
        sheet.AddPage(new CPenInfoPage(document));
    if (document->GetBitmapCount() > 0)
        sheet.AddPage(new CRasterInfoPage(document));
    if (document->HasPageProperties()) {
        auto* meta = new CMetaData(document, document->GetDocumentNote());
        meta->SetPage(GetCurrentPage());
        sheet.AddPage(meta);
    }
    sheet.DoModal();
}
