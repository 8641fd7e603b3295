#include "docview/ViewMarkupFiles.h"

#include "app/Settings.h"
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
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

namespace {

// The markup of the view's document; null without a document.
CAnnotate* MarkupOf(CQuorvexView& view)
{
    return view.GetDocument() ? view.GetDocument()->GetAnnotate() : nullptr;
}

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

namespace qx::docview {

bool AskOutputFile(const QString& filter, const QString& proposed, const QString& extension, QString* path,
                   int* filterIndex)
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

BOOL SaveMarkupBesideDrawing(CQuorvexDoc& document)
{
    CAnnotate& markup = *document.GetAnnotate();
    const QString path = CQuorvexDoc::GetMarkupPath(document.GetPathName());
    if (!markup.GetFailedPath().isEmpty() && markup.GetFailedPath() == path) {
        // A file this program could not read (damaged, or written by a later version) would be
        // lost for good under the markup shown, which never held its elements.
        qx::ShowMessage(QStringLiteral("The markup file\n%1\ncould not be read when the drawing was opened, "
                                       "so it is not overwritten. Save the markup under another name, or "
                                       "close without saving it.")
                            .arg(path),
                        QStringLiteral("Quorvex Error"), qx::PromptIcon::Warning);
        return FALSE;
    }
    if (FAILED(markup.SaveMarkupFile(path, theMarkupDefaults.saveformat))) {
        ReportCannotWrite();
        return FALSE;
    }
    return TRUE;
}

// ---- markup files ---------------------------------------------------------------------------------

void SaveMarkup(CQuorvexView& view)
{
    CAnnotate* markup = MarkupOf(view);
    if (markup && markup->CanSave())
        SaveMarkupBesideDrawing(*view.GetDocument());
}

void SaveMarkupAs(CQuorvexView& view)
{
    CAnnotate* markup = MarkupOf(view);
    if (!markup || !markup->CanSave())
        return;
    const QString proposed =
        qx::util::ReplaceExtension(view.GetDocument()->GetPathName(), QStringLiteral("qxm"));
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

void ExportMarkup(CQuorvexView& view)
{
    CAnnotate* markup = MarkupOf(view);
    if (!markup || !markup->CanSave())
        return;
    const QString name = qx::util::ReplaceExtension(qx::util::FindFileName(view.GetDocument()->GetPathName()),
                                                    QStringLiteral("dxf"));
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
    markup->Export(exporter.get(), view.GetPage(), 1.0, 0, 0, 0, 0, 0);
    if (FAILED(exporter->End()))
        ReportCannotWrite();
}

void ImportMarkup(CQuorvexView& view)
{
    CAnnotate* markup = MarkupOf(view);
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
        view.OnMarkupLoaded();
        view.viewport()->update();
    }
}

void ReloadMarkup(CQuorvexView& view)
{
    CAnnotate* markup = MarkupOf(view);
    if (!markup || !markup->CanEdit())
        return;
    if (SUCCEEDED(markup->LoadMarkupFile(CQuorvexDoc::GetMarkupPath(view.GetDocument()->GetPathName())))) {
        view.OnMarkupLoaded();
        view.viewport()->update();
    }
}

// ---- finding elements ------------------------------------------------------------------------------

void FindMarkupElement(CQuorvexView& view)
{
    CAnnotate* markup = MarkupOf(view);
    if (!markup)
        return;
    QString name, text;
    int matchCase = 0, searchNotes = 1;
    if (!MarkupDialogs().FindMarkup(markup, &name, &text, &matchCase, &searchNotes))
        return;
    const int found = FindElement(*markup, name, text, matchCase != 0, searchNotes != 0);
    if (found >= 0)
        view.ZoomToElement(found);
}

int NextElementIndex(int current, int count)
{
    return current + 1 >= count ? 0 : current + 1;
}

// ---- saved views -----------------------------------------------------------------------------------

void SaveView(CQuorvexView& view)
{
    CAnnotate* markup = MarkupOf(view);
    const double zoom = view.GetZoom();
    if (!markup || !markup->CanEdit() || zoom <= 0)
        return;
    view.ReleaseMarkupToolButton();
    CSaveView dialog(&view);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Model units, so that the view comes back at any zoom and window size.
    const int x = qx::util::TruncToInt(view.horizontalScrollBar()->value() / zoom);
    const int y = qx::util::TruncToInt(view.verticalScrollBar()->value() / zoom);
    const int width = qx::util::TruncToInt(view.viewport()->width() / zoom);
    const int height = qx::util::TruncToInt(view.viewport()->height() / zoom);
    // Beyond the markup's number of views the container refuses the new one.
    const QString name = dialog.GetName();
    markup->AddView(reinterpret_cast<const char16_t*>(name.utf16()), view.GetPage(), view.GetRotation(), x, y,
                    width, height);
}

void RestoreView(CQuorvexView& view)
{
    CAnnotate* markup = MarkupOf(view);
    if (!markup)
        return;
    CSavedViews dialog(markup, &view);
    if (dialog.exec() != QDialog::Accepted || dialog.GetSelectedView() < 0)
        return;
    char16_t name[MARKUPVIEW::kNameSize] = {};
    int page = 0, x = 0, y = 0, width = 0, height = 0;
    double rotation = 0;
    if (FAILED(markup->GetViewName(dialog.GetSelectedView(), name)) ||
        FAILED(markup->FindView(name, &page, &rotation, &x, &y, &width, &height)))
        return;
    if (page != view.GetPage())
        view.GoToPage(page);
    // The zoom that shows the stored area whole; a view stored from an empty window has no size to
    // fit and keeps the zoom. A view read from a file may ask for any zoom: SetZoom keeps it within
    // what the view can show, for the stored rotation.
    view.SetRotation(rotation);
    if (width > 0 && height > 0)
        view.SetZoom(std::min(static_cast<double>(view.viewport()->width()) / width,
                              static_cast<double>(view.viewport()->height()) / height));
    view.ApplyRotation(rotation);
    view.horizontalScrollBar()->setValue(std::max(0, qx::util::TruncToInt(x * view.GetZoom())));
    view.verticalScrollBar()->setValue(std::max(0, qx::util::TruncToInt(y * view.GetZoom())));
    view.RedrawDrawing();
    view.viewport()->update();
}

} // namespace qx::docview
