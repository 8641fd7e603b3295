// The dialogs the markup commands of the view open: the text and note dialogs of the drawing
// tools, file choosers, the custom line width, the layer and symbol dialogs, the list options, the
// element layer change, the element property sheet and the drawing scales of the measuring tools. The window
// program installs its dialogs; without them every dialog is cancelled, so unattended runs and core tests
// never wait.
#pragma once

#include "markup/AnnotateView.h"
#include "platform/Types.h"

#include <QString>
#include <vector>

class CAnnotate;
class CAnnotateElement;
class CQuorvexDoc;
class CQuorvexView;

namespace qx::docview {

// The pages of the element property sheet, in the order they can appear.
enum class ElementPage {
    Properties,
    Text,
    ArrowText,
    ArrowElement,
    Note,
    Stamp,
    DimensionLine,
    Area,
    Hyperlink,
    State,
    Xml,
};

// What the property sheet's pages are handed and, after OK, hold. Each page reads and writes only
// its own part.
struct ELEMENTSHEET {
    std::vector<ElementPage> pages;
    CAnnotate* markup = nullptr;
    CAnnotateElement* element = nullptr;
    int type = -1;
    // General page, and the shared values of the text, arrow and stamp pages.
    COLORREF color = 0;
    COLORREF fillColor = 0;
    int fillStyle = 0;
    int lineWidth = 0;
    int lineStyle = 0;
    BOOL highlight = FALSE;
    BOOL fillable = FALSE;
    BOOL hasLineStyle = FALSE;
    BOOL keepAspect = TRUE;
    double hatchSpacing = 100.0;
    // Text, arrowed text, note and stamp pages.
    QString text;
    // 0 transparent, 1 opaque.
    int background = 0;
    int rotation = 0;
    LOGFONTW font{};
    // Plotter units, positive.
    int textHeight = 0;
    int terminatorType = 0;
    double terminatorSize = 0.0;
    // Measuring pages: the view's drawing scale factor.
    double drawingScale = 1.0;
    // Hyperlink page.
    int linkMode = 0;
    QString hyperlink;
    QString description;
    QString name;
    // State page.
    QString userName;
};

class CMarkupDialogs {
public:
    virtual ~CMarkupDialogs() = default;
    // The text tools' dialog: font, height, rotation and background in and, on OK, out.
    virtual bool AskText(MARKUPTEXTINPUT&) { return false; }
    // "Note Text": editable for a new note, read-only to show one (the answer then means nothing).
    virtual bool AskNote(QString*, bool /*readOnly*/) { return false; }
    // File choosers; the filter is in the "name|patterns|...||" form. The filter index counts the
    // entries from 1: the entry offered first and, on OK, the one the user chose (null or 0: the
    // first). An empty title keeps the chooser's own.
    virtual bool AskOpenFile(const QString& /*filter*/, const QString& /*folder*/, int* /*filterIndex*/,
                             QString* /*path*/, const QString& /*title*/ = QString())
    {
        return false;
    }
    virtual bool AskSaveFile(const QString& /*filter*/, const QString& /*proposed*/,
                             const QString& /*extension*/, QString* /*path*/, int* /*filterIndex*/ = nullptr)
    {
        return false;
    }
    // "Custom Line Width": the width in plotter units in and, on OK, out.
    virtual bool AskLineWidth(int*) { return false; }
    // "Markup Layers" on the markup; true on OK.
    virtual bool EditLayers(CAnnotate*) { return false; }
    // "Insert Symbol", modal, placing into the view.
    virtual void InsertSymbol(CQuorvexView*) {}
    // "Symbol Library Manager" over the libraries of the symbol folder, modal.
    virtual void ManageSymbolLibraries(const QString& /*folder*/) {}
    // "Markup List Options": the column and element filter settings in and, on OK, out.
    virtual bool EditListOptions(int* /*columns*/, int* /*hide*/) { return false; }
    // "Change Element Layer": moves the element (null when there is none); true on OK.
    virtual bool ChangeElementLayer(CAnnotate*, CAnnotateElement*) { return false; }
    // The element property sheet over the pages listed; true on OK.
    virtual bool RunElementSheet(ELEMENTSHEET&) { return false; }
    // "Drawing Scales": the scale in and, on OK, out, and whether new views start with it.
    virtual bool AskDrawingScale(int* /*first*/, int* /*second*/, bool* /*asDefault*/) { return false; }
    // "Extract Text From File" over the document's current page; it gives nothing back.
    virtual void ExtractText(CQuorvexDoc*) {}
    // The measure report, modal, over the `count` points of a measured polygon (kind 1) or
    // polyline (kind 0) of the view, with the view's drawing scale first : second.
    virtual void MeasureReport(const POINT* /*points*/, int /*count*/, CQuorvexView*, int /*first*/,
                               int /*second*/, int /*kind*/)
    {
    }
    // "Find Markup Element" over the markup's named elements; on "&Find" the chosen name (empty
    // when none was chosen), the typed text and the "Match Case" and "Search Notes" boxes.
    virtual bool FindMarkup(CAnnotate*, QString* /*name*/, QString* /*text*/, int* /*matchCase*/,
                            int* /*searchNotes*/)
    {
        return false;
    }
};

// The installed dialogs; never null (the default cancels everything).
CMarkupDialogs& MarkupDialogs();
// Installs the dialogs (null restores the default).
void SetMarkupDialogs(CMarkupDialogs* dialogs);

} // namespace qx::docview
