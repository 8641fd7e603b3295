/*
 * Assembles the Options sheet from its categories and carries the program's settings through it.
 * RunOptionsSheet sets the order: build the pages, load them from theSettings, show the sheet, and
 * store them only after OK. Most pages are passive holders that LoadPages fills and StorePages
 * empties, so a new setting needs a line in both. The look page and the plot file page are in
 * neither function: the first acts through a callback, and the second deals with the settings
 * itself. StorePages ends with the side effects, which rely on the new values being in place.
 */
#include "frame/options/OptionsSheet.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "frame/options/AdvancedSettings.h"
#include "frame/options/ConvertAdvanced.h"
#include "frame/options/CustomizePageOne.h"
#include "frame/options/ExportSettings.h"
#include "frame/options/FormatsSettings.h"
#include "frame/options/HpglPage.h"
#include "frame/options/OtherFormats.h"
#include "frame/options/OptionPage.h"
#include "frame/options/OtherOptions.h"
#include "frame/options/PageSecurity.h"
#include "frame/options/WorkSpaceOptions.h"

#include <QTreeWidgetItem>

namespace qx::options {

// The host is copied into the sheet, so its callbacks stay usable whatever becomes of the caller's
// struct. What they capture must still outlive the sheet.
COptionsSheet::COptionsSheet(const OPTIONSHOST& host, QWidget* parent)
    : CTreePropertySheet(QStringLiteral("Options"), parent), m_host(host)
{
    m_pGeneral = new CWorkSpaceOptions;
    m_pAdvanced = new CAdvancedSettings(host.explorerAvailable);
    m_pAssociation = new COtherOptions;
    // Gets the callback directly, as a look is applied while the sheet is still open and does not
    // wait for StorePages.
    m_pLook = new CCustomizePageOne(host.applyVisualManager);
    QTreeWidgetItem* application = AddCategory(QStringLiteral("Application"));
    // The four pages have different classes, so the list names their common base as its element
    // type. Its order is the order in which the pages are added.
    for (qx::util::CTreePropertyPage* page : std::initializer_list<qx::util::CTreePropertyPage*>{
             m_pGeneral, m_pAdvanced, m_pAssociation, m_pLook})
        AddPage(application, page);
    m_export = NewExportPages();
    QTreeWidgetItem* conversion = AddCategory(theSettings.GetUIText(52));
    for (qx::util::CTreePropertyPage* page : std::initializer_list<qx::util::CTreePropertyPage*>{
             m_export.general, m_export.formats, m_export.advanced, m_export.security})
        AddPage(conversion, page);
    // Reads the settings in its constructor, so LoadPages has no line for it.
    m_pHpgl = new CHpglPage;
    m_pOtherFormats = new COtherFormats;
    QTreeWidgetItem* formats = AddCategory(QStringLiteral("Formats"));
    AddPage(formats, m_pHpgl);
    AddPage(formats, m_pOtherFormats);
    // Fills the category with the code that the separate Markup Options sheet uses too, so a
    // change to those pages shows in both places.
    m_markup = AddMarkupPages(*this);
    resize(640, 560);
}

void COptionsSheet::ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic)
{
    qx::docview::ShowDialogHelp(page, topic);
}

// Has to run before the sheet is shown, since pages such as the markup ones build their controls
// from the values set here. It only reads the settings and can be repeated up to that point.
void COptionsSheet::LoadPages()
{
    const CSettings& s = theSettings;
    CWorkSpaceOptions& g = *m_pGeneral;
    g.SetMetric(s.Metric);
    g.SetCoordinatePrecision(s.CoordinatePrecision);
    g.SetCustomBackColor(s.CustomBackColor);
    g.SetAdjustColor(s.AdjustColor);
    g.SetMonochrome(s.Monochrome);
    g.SetGrayscale(s.Grayscale);
    g.SetInitRotated(s.InitRotated);
    g.SetInitRotation(s.InitRotation);
    g.SetInitZoomType(s.InitZoomType);
    g.SetUserUnitName(s.UserUnitName);
    g.SetUserUnitScale(s.UserUnitScale);
    g.SetUseUserUnits(s.UseUserUnits);

    CAdvancedSettings& a = *m_pAdvanced;
    a.SetMinimizeRedraws(s.MinimizeRedraws);
    a.SetMaxBitmapSize(s.MaxBitmapSize);
    a.SetMagnifierScale(s.MagnifierScale);
    a.SetMagnifierScaleRelative(s.MagnifierScaleRelative);
    a.SetMdiTabs(s.MDITabs);
    a.SetAntiAlias(s.AntiAlias);
    a.SetWheelZoomPan(s.WheelZoomPan);
    a.SetWheelZoomCentered(s.WheelZoomCentered);
    a.SetTransparentRaster(s.TransparentRaster);
    a.SetSingleInstance(s.SingleInstance);
    a.SetFilledZoomWindow(s.FilledZoomWindow);
    a.SetAreaHatching(s.AreaHatching);
    a.SetClipboardFormat(s.ClipboardFormat);
    a.SetSnapBoxSize(s.SnapBoxSize);
    a.SetShowMeasureReport(s.ShowMeasureReport);
    a.SetMeasureTooltip(s.MeasureTooltip);
    a.SetRememberPrinter(s.RememberPrinter);
    a.SetAllowExplorer(s.AllowExplorer);
    a.SetPageThumbnails(s.PageThumbnails);
    a.SetCompareBackColor(s.CompareBackColor);
    a.SetCompareOverlayColor(s.CompareOverlayColor);
    a.SetPrintRip(s.PrintRip);
    a.SetRipMemoryLimit(s.RipMemoryLimit);
    a.SetOptimizedRedraw(s.OptimizedRedraw);

    m_pAssociation->SetCustomExtensions(s.CustomExtensions);
    LoadExportPages(m_export, s, TRUE);

    COtherFormats& o = *m_pOtherFormats;
    o.SetPdfImportBpp(s.PdfImportBpp);
    o.SetPsImportBpp(s.PsImportBpp);
    o.SetPdfImportDpi(s.PdfImportDpi);
    o.SetPsImportDpi(s.PsImportDpi);
    // The page's import flag carries PsDisablePageCropping; StorePages copies it back under the
    // same pair of names.
    o.SetPsImportFlag(s.PsDisablePageCropping);
    o.SetDxfImportUnits(s.DxfImportUnits);
    o.SetDxfImportFont(s.DxfFontFolder);
    LoadMarkupPages(m_markup);
}

// For use after OK only: it overwrites the global settings field by field and keeps no copy to
// return to. Values of pages that were never opened are written back as they were loaded.
void COptionsSheet::StorePages()
{
    // Comes first because the getters below return page members, not the text in the controls.
    ReadShownPages(*this);

    CSettings& s = theSettings;
    const CWorkSpaceOptions& g = *m_pGeneral;
    // Saved before the new colour is written three lines down, since the test near the end needs
    // the old one.
    const COLORREF oldBackground = s.CustomBackColor;
    s.Metric = g.GetMetric();
    s.CoordinatePrecision = g.GetCoordinatePrecision();
    s.CustomBackColor = g.GetCustomBackColor();
    s.AdjustColor = g.GetAdjustColor();
    s.Monochrome = g.GetMonochrome();
    s.Grayscale = g.GetGrayscale();
    s.InitRotated = g.GetInitRotated();
    s.InitRotation = g.GetInitRotation();
    s.InitZoomType = g.GetInitZoomType();
    s.UserUnitName = g.GetUserUnitName();
    s.UserUnitScale = g.GetUserUnitScale();
    s.UseUserUnits = g.GetUseUserUnits();

    const CAdvancedSettings& a = *m_pAdvanced;
    // Saved for the same reason: s.MDITabs is overwritten below, and only a change of it calls for
    // restyling.
    const int oldTabs = s.MDITabs;
    s.MinimizeRedraws = a.GetMinimizeRedraws();
    s.MaxBitmapSize = a.GetMaxBitmapSize();
    s.MagnifierScale = a.GetMagnifierScale();
    s.MagnifierScaleRelative = a.GetMagnifierScaleRelative();
    s.MDITabs = a.GetMdiTabs();
    s.AntiAlias = a.GetAntiAlias();
    // The value that LoadPages hands over with SetWheelZoomPan comes back through this differently
    // named getter.
    s.WheelZoomPan = a.GetMouseWheelZoom();
    s.WheelZoomCentered = a.GetWheelZoomCentered();
    s.TransparentRaster = a.GetTransparentRaster();
    s.SingleInstance = a.GetSingleInstance();
    s.FilledZoomWindow = a.GetFilledZoomWindow();
    s.AreaHatching = a.GetAreaHatching();
    s.ClipboardFormat = a.GetClipboardFormat();
    s.SnapBoxSize = a.GetSnapBoxSize();
    s.ShowMeasureReport = a.GetShowMeasureReport();
    s.MeasureTooltip = a.GetMeasureTooltip();
    s.RememberPrinter = a.GetRememberPrinter();
    s.AllowExplorer = a.GetAllowExplorer();
    s.PageThumbnails = a.GetPageThumbnails();
    s.CompareBackColor = a.GetCompareBackColor();
    s.CompareOverlayColor = a.GetCompareOverlayColor();
    s.PrintRip = a.GetPrintRip();
    s.RipMemoryLimit = a.GetRipMemoryLimit();
    s.OptimizedRedraw = a.GetOptimizedRedraw();

    // Unlike its neighbours, this getter writes straight into the setting through its argument.
    m_pAssociation->GetCustomExtensions(s.CustomExtensions);
    StoreExportPages(m_export, s);

    const COtherFormats& o = *m_pOtherFormats;
    s.PdfImportBpp = o.GetPdfImportBpp();
    s.PsImportBpp = o.GetPsImportBpp();
    s.PdfImportDpi = o.GetPdfImportDpi();
    s.PsImportDpi = o.GetPsImportDpi();
    s.PsDisablePageCropping = o.GetPsImportFlag();
    s.DxfImportUnits = o.GetDxfImportUnits();
    s.DxfFontFolder = o.GetDxfImportFont();
    StoreMarkupPages(m_markup);

    // Runs only when the tab setting differs, for example from 0 to 1, and passes the current look
    // again so that the window is restyled with the new tab setting. A host without the callback
    // is skipped.
    if (s.MDITabs != oldTabs && m_host.applyVisualManager)
        m_host.applyVisualManager(s.GUILook);
    // A new custom colour is wanted as the background, so the background follows it.
    if (s.CustomBackColor != oldBackground)
        s.BackColorIndex = 2;
    // Last, so that the drawing is rendered with the new background index and all other stored
    // values. It runs after each OK, even when no value was changed.
    if (m_host.redrawActiveView)
        m_host.redrawActiveView();
}

// The sheet lives on the stack for the whole call, so the host's callbacks are used only before
// this returns.
bool RunOptionsSheet(const OPTIONSHOST& host, QWidget* parent)
{
    COptionsSheet sheet(host, parent);
    sheet.LoadPages();
    sheet.Finish();
    // Leaving here skips StorePages, so the values held by the pages are dropped. A look already
    // applied from its page is not undone here.
    if (sheet.exec() != QDialog::Accepted)
        return false;
    sheet.StorePages();
    return true;
}

} // namespace qx::options
