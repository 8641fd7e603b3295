// What the document and its view need of the main frame: the progress panes, the page panes, the
// zoom and scale boxes of the status bar and ribbon, the markup element list, and whether anybody
// is there to answer a question. The main frame implements it and installs itself; unattended runs
// without a main frame install nothing, and the document and view then show nothing and ask
// nothing.
//
// Progress: the frame only shows the panes. The cancel flag and the percentage go through
// qx::Progress() (platform/Progress.h), which the readers and the renderer poll; the document
// resets it when it begins a load.
#pragma once

#include "platform/Types.h"

#include <QCursor>
#include <QImage>
#include <QString>

#include <optional>

class CQuorvexDoc;
class QFile;
class QWidget;
class CQuorvexView;
class CAnnotate;
class CReferenceWindow;

namespace qx::docview {

// The status-bar message of BeginProgress.
enum ProgressKind : int {
    kProgressLoading = 0,    // "Loading file, press ESC to abort..."
    kProgressConverting = 1, // "Converting file"
    kProgressPrinting = 2,   // "Printing file..."
};

class CFrameServices {
public:
    virtual ~CFrameServices() = default;

    // Swaps the status-bar panes for a message pane of the kind and a progress bar.
    virtual void BeginProgress(int ignored, int kind) = 0;
    // Puts the normal status-bar panes back; FALSE when the frame is hidden (nothing shown).
    virtual BOOL EndProgress() = 0;
    // Text of the status-bar message pane, shown at once; an empty text shows the idle prompt.
    virtual BOOL SetStatusMessage(const QString& text) = 0;

    // The "Pages" pane: the document it shows; (null, null) empties it.
    virtual CQuorvexDoc* GetPagesPaneDocument() const = 0;
    virtual void SetPagesPaneDocument(CQuorvexView* view, CQuorvexDoc* document) = 0;
    // Re-renders one thumbnail of the "Pages" pane.
    virtual void UpdatePageThumbnail(int page) = 0;
    // Builds the "Pages" pane's thumbnails anew for the document (its page count changed).
    virtual void FillPagesPane(CQuorvexView*, CQuorvexDoc*) {}
    // Refills the page box when the count changed and selects the page.
    virtual void UpdatePageCombo(int page, int pageCount) = 0;

    // The drawing scale ratio "%d : %d" in the scale combo.
    virtual void UpdateScaleCombo(int first, int second) = 0;
    // The zoom text in the ribbon's zoom box.
    virtual void SetZoomText(const QString& text) = 0;

    // The cursor position in display units in the status bar's X and Y panes.
    virtual BOOL ShowCoordinates(double, double) { return TRUE; }
    // The zoom slider's position; 0 where there is none.
    virtual int GetZoomSliderPos() const { return 0; }
    // The colour buttons follow the current markup colours.
    virtual void UpdateColorButtons() {}
    // A markup tool ended: its toolbox button (by markup element type) pops up again.
    virtual void ReleaseToolboxButton(int) {}

    // The document the user looks at may have changed without a window being activated (a batch
    // run's documents came and went): every pane, tool window and status element shows the
    // active document anew.
    virtual void ShowActiveDocument() {}

    // The markup element list for a view's markup; (null, null) empties it.
    virtual void FillMarkupList(CQuorvexView* view, CAnnotate* markup) = 0;
    // The element index of the list's first selected row; FALSE when no row is selected.
    virtual BOOL GetSelectedMarkupElement(int*) { return FALSE; }
    // Writes the list's rows to the open file.
    virtual void ExportMarkupList(QFile&) {}
    // The list's columns anew from the settings, then its rows.
    virtual void RebuildMarkupList(CQuorvexView*, CAnnotate*) {}
    // Selects the list's row of an element (by element index).
    virtual void SelectMarkupListElement(int) {}
    // The colour last chosen on a colour button command; -1 when none was chosen.
    virtual int GetColorButtonColor(unsigned) const { return -1; }
    // Opens a file as another document window (a markup link).
    virtual void OpenDocumentFile(const QString&) {}

    // An entry of the application's cursor table (1 to 17); nothing where there is no table.
    virtual std::optional<QCursor> GetToolCursor(int) const { return std::nullopt; }
    // A help topic of the program's help, for the window that asks.
    virtual void ShowHelpTopic(QWidget*, const QString&) {}
    // The program's name, as message boxes title it.
    virtual QString GetAppName() const { return QString(); }

    // The one floating overview of the active page; null when the frame has none.
    virtual CReferenceWindow* GetReferenceWindow() { return nullptr; }
    // The close box of the reference window: hides it and forgets that it was shown.
    virtual void HideReferenceWindow();
    // Runs the Options sheet.
    virtual void OnOptions() {}
    // Hides the detail magnifier.
    virtual void HideDetailMagnifier() {}
    // The detail magnifier's picture while it is shown, else null; its dots per inch.
    virtual QImage* GetDetailMagnifier() { return nullptr; }
    virtual int GetDetailMagnifierDpi() const { return 96; }
    // Puts the crosshair on the magnifier's picture after the view drew into it.
    virtual void DrawMagnifierCrosshair() {}
    virtual BOOL IsFullScreen() const { return FALSE; }
    // Whether the ribbon is shown (the zoom text goes there) or the classic tool bar.
    virtual bool UsesRibbon() const { return false; }
    // Runs one of the frame's commands after the current message. The base runs the ones whose
    // whole work is a setting ("Toggle Snap Mode"); a frame passes the ids it does not handle.
    virtual void PostCommand(unsigned id);

    // True while the program runs without a person to ask (command-line conversion, printing,
    // analysis, hot-folder and batch runs): questions take the answer that writes nothing.
    virtual bool IsUnattended() const = 0;
};

// "Toggle Snap Mode": snapping to the drawing on or off.
void ToggleSnapFlag();

// The installed frame; null when there is none (unattended runs, core tests).
CFrameServices* Frame();
// Installs the frame (null removes it). The frame removes itself before it is destroyed.
void SetFrameServices(CFrameServices* frame);

// The frame's progress panes of one kind for the life of the object, when there is a frame.
class FrameProgressScope {
public:
    explicit FrameProgressScope(int kind)
    {
        if (CFrameServices* frame = Frame())
            frame->BeginProgress(0, kind);
    }
    ~FrameProgressScope()
    {
        if (CFrameServices* frame = Frame())
            frame->EndProgress();
    }
    FrameProgressScope(const FrameProgressScope&) = delete;
    FrameProgressScope& operator=(const FrameProgressScope&) = delete;
};

} // namespace qx::docview
