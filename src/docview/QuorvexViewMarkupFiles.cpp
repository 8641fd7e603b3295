// The view's markup file commands (save, save as, export, import, reload), finding and showing a
// markup element, and the views saved in the markup.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/SaveView.h"
#include "docview/SavedViews.h"
#include "export/SvgExport.h"
#include "export/cgm/CGMExport.h"
#include "export/dwf/DWFExport.h"
#include "export/dxf/DXFExport.h"
#include "export/hpgl/HPGLExport.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/RMLExport.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/Geometry.h"
#include "util/PathHelpers.h"

#include <QScrollBar>

#include <algorithm>
#include <memory>

using qx::docview::MarkupDialogs;

namespace {

const QString kCannotWrite =
    QStringLiteral("Can't create or overwrite file. File is probably opened by another application.");

void ReportCannotWrite()
{
    qx::ShowMessage(kCannotWrite, QStringLiteral("Quorvex Error"), qx::PromptIcon::Warning);
}

// The exporter of an entry (from 1) of the markup export's filter list; null for any other.
std::unique_ptr<CExport> MarkupExporter(int entry)
{
    switch (entry) {
    case 1:
        return std::make_unique<CDWFExport>();
    case 2:
        return std::make_unique<CDXFExport>();
    case 3:
        return std::make_unique<CHPGLExport>();
    case 4:
        return std::make_unique<CCGMExport>();
    case 5:
        return std::make_unique<CSvgExport>();
    case 6:
        return std::make_unique<CRMLExport>();
    default:
        return nullptr;
    }
}

// The first element the find dialog's answer names: by its unique name when one was chosen, else
// by its text (a whole-text wildcard match when the text holds '*' or '?', else a substring);
// -1 when none matches.
int FindElement(const CAnnotate& markup, const QString& name, QString text, bool matchCase, bool searchNotes)
{
    int count = 0;
    if (FAILED(markup.GetElementCount(&count)))
        return -1;
    if (!name.isEmpty()) {
        for (int i = 0; i < count; ++i) {
            QString own;
            if (SUCCEEDED(markup.GetElementName(i, &own)) && !own.isEmpty() && own == name)
                return i;
        }
        return -1;
    }
    const bool wildcard = text.contains(u'*') || text.contains(u'?');
    if (!matchCase)
        text = text.toLower();
    for (int i = 0; i < count; ++i) {
        int type = -1;
        if (FAILED(markup.GetElementType(i, &type)) || (type == qx::markup::kNote && !searchNotes))
            continue;
        QString own;
        markup.GetElementNoteText(i, &own);
        if (!matchCase)
            own = own.toLower();
        if (wildcard ? qx::util::MatchWildcard(text, own) != FALSE : own.contains(text))
            return i;
    }
    return -1;
}

} // namespace

bool CQuorvexView::AskOutputFile(const QString& filter, const QString& proposed, const QString& extension,
                                 QString* path, int* filterIndex)
{
    for (QString offered = proposed;; offered = *path) {
        if (!MarkupDialogs().AskSaveFile(filter, offered, extension, path, filterIndex))
            return false;
        // Nothing written here takes the place of the drawing (or any file being read) or of what
        // is no regular file: the user picks another name.
        const qx::OUTPUTCHECK check = qx::CheckOutputPath(*path);
        if (!check.Refused())
            return true;
        qx::CurrentPrompt().Ask(
            qx::DescribeOutputRefusal(*path, check) + QStringLiteral(".\nChoose another name."),
            QStringLiteral("Quorvex"), qx::PromptButtons::Ok, qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
    }
}

// ---- markup files ---------------------------------------------------------------------------------

void CQuorvexView::OnSaveMarkup()
{
    CAnnotate* markup = GetMarkup();
    if (markup && markup->CanSave())
        m_pDocument->SaveMarkupBesideDrawing();
}

void CQuorvexView::OnSaveMarkupAs()
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !markup->CanSave())
        return;
    const QString proposed = qx::util::ReplaceExtension(m_pDocument->GetPathName(), QStringLiteral("qxm"));
    QString path;
    int entry = 1;
    if (!AskOutputFile(theSettings.GetUIText(20), proposed, QStringLiteral("qxm"), &path, &entry))
        return;
    // The first two entries are the binary file's newest and previous layout; any other is XML,
    // whatever extension was typed.
    const HRESULT hr = entry == 1   ? markup->SaveMarkupFile(path, 10)
                       : entry == 2 ? markup->SaveMarkupFile(path, 9)
                                    : markup->SaveXmlFile(path);
    if (FAILED(hr))
        ReportCannotWrite();
}

void CQuorvexView::OnExportMarkup()
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !markup->CanSave())
        return;
    const QString name =
        qx::util::ReplaceExtension(qx::util::FindFileName(m_pDocument->GetPathName()), QStringLiteral("dxf"));
    QString path;
    int entry = 2;
    if (!AskOutputFile(theSettings.GetUIText(19), qx::util::JoinPath(theSettings.LastExportPath, name),
                       QStringLiteral("dxf"), &path, &entry))
        return;
    std::unique_ptr<CExport> exporter = MarkupExporter(entry);
    if (!exporter)
        return;
    const int used[] = {1};
    exporter->SetUsedPens(1, used);
    // Only this page's markup goes out, at its own coordinates; a file not begun or not completed
    // leaves nothing under the name and is reported.
    if (FAILED(exporter->Begin(path, 0, 0, 0, 0, 1))) {
        ReportCannotWrite();
        return;
    }
    exporter->SelectPen(0);
    markup->Export(exporter.get(), m_nPage, 1.0, 0, 0, 0, 0, 0);
    if (FAILED(exporter->End()))
        ReportCannotWrite();
}

void CQuorvexView::OnImportMarkup()
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !markup->CanEdit())
        return;
    const QString& ext = theMarkupDefaults.Extension;
    const QString filter = QStringLiteral("Quorvex Markup Files|%1|Quorvex Markup Format (*.%2)|*.%3")
                               .arg(QStringLiteral("*.") + ext + QStringLiteral(";*.xml;*.olmx"), ext, ext) +
                           QStringLiteral("|") + QStringLiteral("XML Markup (*.olmx,*.xml)|*.olmx;*.xml") +
                           QStringLiteral("|") + QStringLiteral("All Files (*.*)|*.*") + QStringLiteral("||");
    QString path;
    int entry = 1;
    if (!MarkupDialogs().AskOpenFile(filter, theSettings.LastLoadPath, &entry, &path,
                                     QStringLiteral("Select Markup File")))
        return;
    if (SUCCEEDED(markup->ImportMarkupFile(path))) {
        RefillMarkupList();
        viewport()->update();
    }
}

void CQuorvexView::OnReloadMarkup()
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !markup->CanEdit())
        return;
    if (SUCCEEDED(markup->LoadMarkupFile(CQuorvexDoc::GetMarkupPath(m_pDocument->GetPathName())))) {
        RefillMarkupList();
        viewport()->update();
    }
}

// ---- finding elements ------------------------------------------------------------------------------

void CQuorvexView::OnFindMarkupElement()
{
    CAnnotate* markup = GetMarkup();
    if (!markup)
        return;
    QString name, text;
    int matchCase = 0, searchNotes = 1;
    if (!MarkupDialogs().FindMarkup(markup, &name, &text, &matchCase, &searchNotes))
        return;
    const int found = FindElement(*markup, name, text, matchCase != 0, searchNotes != 0);
    if (found >= 0)
        ZoomToElement(found);
}

void CQuorvexView::OnNextElement()
{
    const CAnnotate* markup = GetMarkup();
    int count = 0;
    if (!markup || FAILED(markup->GetElementCount(&count)) || count <= 0)
        return;
    m_nNextElement = m_nNextElement + 1 >= count ? 0 : m_nNextElement + 1;
    ZoomToElement(m_nNextElement);
}

// ---- saved views -----------------------------------------------------------------------------------

void CQuorvexView::OnSaveView()
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !markup->CanEdit() || m_dZoom <= 0)
        return;
    ReleaseMarkupToolButton();
    CSaveView dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Model units, so that the view comes back at any zoom and window size.
    const double zoom = m_dZoom;
    const int x = qx::util::TruncToInt(horizontalScrollBar()->value() / zoom);
    const int y = qx::util::TruncToInt(verticalScrollBar()->value() / zoom);
    const int width = qx::util::TruncToInt(viewport()->width() / zoom);
    const int height = qx::util::TruncToInt(viewport()->height() / zoom);
    // Beyond the markup's number of views the container refuses the new one.
    const QString name = dialog.GetName();
    markup->AddView(reinterpret_cast<const char16_t*>(name.utf16()), m_nPage, m_dRotation, x, y, width,
                    height);
}

void CQuorvexView::OnRestoreView()
{
    CAnnotate* markup = GetMarkup();
    if (!markup)
        return;
    CSavedViews dialog(markup, this);
    if (dialog.exec() != QDialog::Accepted || dialog.GetSelectedView() < 0)
        return;
    char16_t name[MARKUPVIEW::kNameSize] = {};
    int page = 0, x = 0, y = 0, width = 0, height = 0;
    double rotation = 0;
    if (FAILED(markup->GetViewName(dialog.GetSelectedView(), name)) ||
        FAILED(markup->FindView(name, &page, &rotation, &x, &y, &width, &height)))
        return;
    if (page != m_nPage)
        GoToPage(page);
    const double cw = viewport()->width();
    const double ch = viewport()->height();
    // A view stored from an empty window has no size to fit: the zoom stays.
    if (width > 0 && height > 0)
        m_dZoom = std::min(cw / width, ch / height);
    // A view read from a file may ask for any zoom: it stays within what the view can show.
    LimitZoom();
    ApplyRotation(rotation);
    SetScrollPosition(qx::util::TruncToInt(x * m_dZoom), qx::util::TruncToInt(y * m_dZoom));
    RedrawDrawing();
    viewport()->update();
}
