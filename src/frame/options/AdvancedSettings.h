// "Advanced" of the Options sheet's Application category: redraw and bitmap limits, the detail
// magnifier's scale, and the options tree of measuring, display, interface and application
// switches, built from one row table.
#pragma once

#include "frame/options/OptionPage.h"
#include "platform/Types.h"

#include <QTreeWidgetItem>

#include <array>

namespace qx::options {

// The owner fills the values through the setters before the page is shown and reads them through
// the getters after OnOK. Both work on m_v alone and leave the controls untouched: a value set
// while the page is open does not appear by itself, and the next UpdateData(TRUE) replaces it if
// its control is bound.
class CAdvancedSettings : public COptionPage {
    Q_OBJECT
public:
    // The explorer row is offered only when the program may show its own explorer.
    explicit CAdvancedSettings(bool explorerAvailable = true, QWidget* parent = nullptr);

    // The values, one member each; the row table points at them.
    struct VALUES {
        // The switches are int and not bool because the row table reaches them through pointers of
        // type int VALUES::*.
        int minimizeRedraws = 0;
        // In megabytes, by the label beside its edit, which is enabled only while minimizeRedraws
        // is checked.
        int maxBitmapSize = 0;
        // A double, so it stands outside the row table and has a fixed edit with a binding of its
        // own.
        double magnifierScale = 0.0;
        int magnifierRelative = 0;
        // In pixels; it starts at 5, where the other members start at zero.
        int snapBoxSize = 5;
        int ripMemoryLimit = 0;
        int showMeasureReport = 0;
        int measureTooltip = 0;
        int areaHatching = 0;
        int optimizedRedraw = 0;
        int antiAlias = 0;
        int transparentRaster = 0;
        // The two colors need their own kind of member pointer, which is why a table row has
        // `color` beside `value`.
        COLORREF compareBackColor = 0;
        COLORREF compareOverlayColor = 0;
        int mdiTabs = 0;
        int wheelZoomPan = 0;
        int wheelZoomCentered = 0;
        int filledZoomWindow = 0;
        int pageThumbnails = 0;
        int singleInstance = 0;
        // Without the explorer row no control is tied to this member, and the getter returns what
        // the setter stored.
        int allowExplorer = 0;
        int rememberPrinter = 0;
        int printRip = 0;
        // 0 is bitmap, 1 metafile, 2 both, matching the `index` of the radio rows. With another
        // value no radio starts checked, and OnOK keeps the number unless one is picked.
        int clipboardFormat = 0;
    };

    void SetMinimizeRedraws(BOOL v) { m_v.minimizeRedraws = v; }
    BOOL GetMinimizeRedraws() const { return m_v.minimizeRedraws; }
    void SetMaxBitmapSize(int v) { m_v.maxBitmapSize = v; }
    int GetMaxBitmapSize() const { return m_v.maxBitmapSize; }
    void SetMagnifierScale(double v) { m_v.magnifierScale = v; }
    double GetMagnifierScale() const { return m_v.magnifierScale; }
    void SetMagnifierScaleRelative(BOOL v) { m_v.magnifierRelative = v; }
    BOOL GetMagnifierScaleRelative() const { return m_v.magnifierRelative; }
    void SetMdiTabs(BOOL v) { m_v.mdiTabs = v; }
    BOOL GetMdiTabs() const { return m_v.mdiTabs; }
    void SetAntiAlias(BOOL v) { m_v.antiAlias = v; }
    BOOL GetAntiAlias() const { return m_v.antiAlias; }
    void SetWheelZoomPan(BOOL v) { m_v.wheelZoomPan = v; }
    // Returns what SetWheelZoomPan stored, although the two names differ.
    BOOL GetMouseWheelZoom() const { return m_v.wheelZoomPan; }
    void SetWheelZoomCentered(BOOL v) { m_v.wheelZoomCentered = v; }
    BOOL GetWheelZoomCentered() const { return m_v.wheelZoomCentered; }
    void SetTransparentRaster(BOOL v) { m_v.transparentRaster = v; }
    BOOL GetTransparentRaster() const { return m_v.transparentRaster; }
    void SetSingleInstance(BOOL v) { m_v.singleInstance = v; }
    BOOL GetSingleInstance() const { return m_v.singleInstance; }
    void SetFilledZoomWindow(BOOL v) { m_v.filledZoomWindow = v; }
    BOOL GetFilledZoomWindow() const { return m_v.filledZoomWindow; }
    void SetAreaHatching(BOOL v) { m_v.areaHatching = v; }
    BOOL GetAreaHatching() const { return m_v.areaHatching; }
    // Takes the number as it is, without a check against the three radio rows.
    void SetClipboardFormat(int v) { m_v.clipboardFormat = v; }
    int GetClipboardFormat() const { return m_v.clipboardFormat; }
    void SetSnapBoxSize(int v) { m_v.snapBoxSize = v; }
    int GetSnapBoxSize() const { return m_v.snapBoxSize; }
    void SetShowMeasureReport(BOOL v) { m_v.showMeasureReport = v; }
    BOOL GetShowMeasureReport() const { return m_v.showMeasureReport; }
    void SetMeasureTooltip(BOOL v) { m_v.measureTooltip = v; }
    BOOL GetMeasureTooltip() const { return m_v.measureTooltip; }
    void SetRememberPrinter(BOOL v) { m_v.rememberPrinter = v; }
    BOOL GetRememberPrinter() const { return m_v.rememberPrinter; }
    void SetAllowExplorer(BOOL v) { m_v.allowExplorer = v; }
    BOOL GetAllowExplorer() const { return m_v.allowExplorer; }
    void SetPageThumbnails(BOOL v) { m_v.pageThumbnails = v; }
    BOOL GetPageThumbnails() const { return m_v.pageThumbnails; }
    void SetCompareBackColor(COLORREF v) { m_v.compareBackColor = v; }
    COLORREF GetCompareBackColor() const { return m_v.compareBackColor; }
    void SetCompareOverlayColor(COLORREF v) { m_v.compareOverlayColor = v; }
    COLORREF GetCompareOverlayColor() const { return m_v.compareOverlayColor; }
    void SetPrintRip(BOOL v) { m_v.printRip = v; }
    BOOL GetPrintRip() const { return m_v.printRip; }
    void SetRipMemoryLimit(int v) { m_v.ripMemoryLimit = v; }
    int GetRipMemoryLimit() const { return m_v.ripMemoryLimit; }
    void SetOptimizedRedraw(BOOL v) { m_v.optimizedRedraw = v; }
    BOOL GetOptimizedRedraw() const { return m_v.optimizedRedraw; }

    // Reads the bound controls first and then the clipboard radios; the getters give the user's
    // choices only after this.
    void OnOK() override;
    // The magnifier arrows: half a step from the value last read, held to 0.5 .. 10.
    void OnMagnifierStep(int direction);

protected:
    void OnInitDialog() override;
    // Its result depends on m_rows, so it covers the tree rows only once BuildTree has run.
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    // Called once by OnInitDialog, after the tree is created and before the values are loaded.
    void BuildTree();

    // The bindings point into this object, so it must stay in place while they are in use.
    VALUES m_v;
    // Fixed at construction, as it decides which rows BuildTree makes.
    bool m_bExplorerAvailable;
    // The tree row of every table row; null for a row that was not made.
    std::vector<QTreeWidgetItem*> m_rows;
};

} // namespace qx::options
