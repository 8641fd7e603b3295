/*
 * Creates the four markup pages, moves values between them and two global stores, and can run them
 * in a modal sheet of their own. LoadMarkupPages pushes theMarkupDefaults and three flags of
 * theSettings into the pages, and StoreMarkupPages pulls the same values out after OK. Loading has
 * to come before the sheet is shown, because a page such as CMarkupSettings builds its controls
 * from its members. A value added to one of the two functions needs its partner in the other, or
 * the user's edit to it is lost.
 */
#include "frame/options/MarkupOptionPages.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "frame/options/DimLinePage.h"
#include "frame/options/MarkupSettings.h"
#include "frame/options/OptionPage.h"
#include "frame/options/PathHighlightSettings.h"
#include "markup/MarkupDefaults.h"
#include "markup/ui/MarkupFile.h"
#include "util/controls/TreePropertySheet.h"

namespace qx::options {

MARKUPPAGES AddMarkupPages(qx::util::CTreePropertySheet& sheet)
{
    // The struct carries plain pointers for typed access and deletes nothing, so it must not be
    // used once the pages are gone.
    MARKUPPAGES pages{new CMarkupSettings, new CMarkupFile, new CDimLinePage, new CPathHighlightSettings};
    QTreeWidgetItem* markup = sheet.AddCategory(QStringLiteral("Markup"));
    sheet.AddPage(markup, pages.general);
    sheet.AddPage(markup, pages.file);
    sheet.AddPage(markup, pages.measurement);
    sheet.AddPage(markup, pages.pathTool);
    return pages;
}

void LoadMarkupPages(const MARKUPPAGES& pages)
{
    const MARKUPDEFAULTS& m = theMarkupDefaults;
    CMarkupSettings& g = *pages.general;
    g.SetTextFont(m.tf);
    g.SetTextHeight(m.TextHeight);
    g.SetArrowSize(m.ArrowSizeD);
    g.SetArrowType(m.ArrowType);
    g.SetKeepPictureAspect(m.Aspect);
    g.SetHighQuality(m.HQ);
    // This flag, EditAfterCreate and SnapMarkup live in theSettings; the page's other values come
    // from the markup defaults.
    g.SetIncludeMarkup(theSettings.IncludeMarkup);
    g.SetEditAfterCreate(theSettings.EditAfterCreate);
    g.SetEraserSize(m.EraserSize);
    g.SetSnapMarkup(theSettings.SnapMarkup);

    CMarkupFile& f = *pages.file;
    f.SetExtension(m.Extension);
    f.SetDefaultFile(m.DefaultFile);
    f.SetSaveFormat(m.saveformat);

    CDimLinePage& d = *pages.measurement;
    d.m_font = m.mf;
    d.m_dDimExt = m.DimExt;
    d.m_dDimOffset = m.DimOffset;
    d.m_dTerminatorSize = m.TerminatorSize;
    d.m_nTerminatorType = m.TerminatorType;
    d.m_nTextHeight = m.MeasureTextHeight;
    d.m_nMeasureUnit = m.MeasureUnit;
    d.m_nDecimals = m.Decimals;
    d.m_dDimTextOffset = m.DimTextOffset;

    CPathHighlightSettings& p = *pages.pathTool;
    p.SetCombineLines(m.PathCombine);
    p.SetPathWidth(m.PathWidth);
    p.SetPathTolerance(m.PathTolerance);
    p.SetPathColor(m.PathColor);
    p.SetPathDefaults(m.PathDefaults);
}

void StoreMarkupPages(const MARKUPPAGES& pages)
{
    MARKUPDEFAULTS& m = theMarkupDefaults;
    const CMarkupSettings& g = *pages.general;
    g.GetTextFont(m.tf);
    g.GetTextHeight(m.TextHeight);
    g.GetArrowSize(m.ArrowSizeD);
    g.GetArrowType(m.ArrowType);
    // The getters write through a BOOL reference, so each flag passes through this local and is
    // then assigned with whatever conversion its field needs.
    BOOL flag = FALSE;
    g.GetKeepPictureAspect(flag);
    m.Aspect = flag;
    g.GetHighQuality(flag);
    m.HQ = flag;
    g.GetIncludeMarkup(flag);
    theSettings.IncludeMarkup = flag;
    g.GetEditAfterCreate(flag);
    theSettings.EditAfterCreate = flag;
    g.GetEraserSize(m.EraserSize);
    g.GetSnapMarkup(flag);
    theSettings.SnapMarkup = flag;

    // The file page is no option page of the binder kind: it reads its controls itself.
    CMarkupFile& f = *pages.file;
    // Has to come before the getters below, which are meant to return what the user entered.
    f.OnOK();
    m.Extension = f.GetExtension();
    m.DefaultFile = f.GetDefaultFile();
    f.GetSaveFormat(&m.saveformat);

    const CDimLinePage& d = *pages.measurement;
    m.mf = d.m_font;
    m.DimExt = d.m_dDimExt;
    m.DimOffset = d.m_dDimOffset;
    m.TerminatorSize = d.m_dTerminatorSize;
    m.TerminatorType = d.m_nTerminatorType;
    m.MeasureTextHeight = d.m_nTextHeight;
    m.MeasureUnit = d.m_nMeasureUnit;
    m.Decimals = d.m_nDecimals;
    m.DimTextOffset = d.m_dDimTextOffset;

    const CPathHighlightSettings& p = *pages.pathTool;
    m.PathCombine = p.GetCombineLines();
    m.PathWidth = p.GetPathWidth();
    m.PathTolerance = p.GetPathTolerance();
    m.PathColor = p.GetPathColor();
    m.PathDefaults = p.GetPathDefaults();
}

namespace {

class CMarkupOptionsSheet : public qx::util::CTreePropertySheet {
public:
    explicit CMarkupOptionsSheet(QWidget* parent) : CTreePropertySheet(QStringLiteral("Options"), parent) {}

protected:
    // Takes the same route as the Options sheet, so a page's help topic opens alike from either
    // sheet.
    void ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic) override
    {
        qx::docview::ShowDialogHelp(page, topic);
    }
};

} // namespace

bool RunMarkupOptionsSheet(QWidget* parent, const std::function<void()>& redraw)
{
    CMarkupOptionsSheet sheet(parent);
    const MARKUPPAGES pages = AddMarkupPages(sheet);
    // Done before exec, since the general page takes its font sample, arrow type and text height
    // from its members while it builds its controls.
    LoadMarkupPages(pages);
    sheet.Finish();
    sheet.resize(560, 480);
    // Cancel returns before StoreMarkupPages, so no edited value is copied into the defaults or
    // the settings.
    if (sheet.exec() != QDialog::Accepted)
        return false;
    ReadShownPages(sheet);
    StoreMarkupPages(pages);
    // An empty function is accepted and means no redraw. The new values are already in place when
    // it runs.
    if (redraw)
        redraw();
    return true;
}

} // namespace qx::options
