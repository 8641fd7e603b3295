// The markup dialogs of the window program: what the view's markup commands open when a person is
// there to answer them. Each dialog lives in a file of its own beside this one; the class only
// routes the view's requests to them. Unattended runs never install it, so they never wait.
#pragma once

#include "docview/MarkupDialogs.h"

namespace qx::markupui {

class CWindowMarkupDialogs final : public qx::docview::CMarkupDialogs {
public:
    // Text, note and custom line width dialogs (WindowMarkupDialogsText.cpp).
    bool AskText(MARKUPTEXTINPUT& input) override;
    bool AskNote(QString* text, bool readOnly) override;
    bool AskLineWidth(int* width) override;
    // File choosers on the program's file dialog (WindowMarkupDialogsFiles.cpp).
    bool AskOpenFile(const QString& filter, const QString& folder, int* filterIndex, QString* path,
                     const QString& title) override;
    bool AskSaveFile(const QString& filter, const QString& proposed, const QString& extension, QString* path,
                     int* filterIndex) override;
    // Markup element list: column and filter choice.
    bool EditListOptions(int* columns, int* hide) override;
    // Layers: "Markup Layers" and "Change Element Layer".
    bool EditLayers(CAnnotate* markup) override;
    bool ChangeElementLayer(CAnnotate* markup, CAnnotateElement* element) override;
    // Drawing scales and text extraction dialogs (WindowMarkupDialogsScales.cpp).
    bool AskDrawingScale(int* first, int* second, bool* asDefault) override;
    void ExtractText(CQuorvexDoc* document) override;
    // "Insert Symbol", "Find Markup Element" and the measure report (WindowMarkupDialogsTools.cpp).
    void InsertSymbol(CQuorvexView* view) override;
    // "Symbol Libraries", opened on the given folder.
    void ManageSymbolLibraries(const QString& folder) override;
    bool FindMarkup(CAnnotate* markup, QString* name, QString* text, int* matchCase,
                    int* searchNotes) override;
    void MeasureReport(const POINT* points, int count, CQuorvexView* view, int first, int second,
                       int kind) override;
    // The element property sheet (ElementSheet.cpp).
    bool RunElementSheet(qx::docview::ELEMENTSHEET& sheet) override;
};

// The one instance the program installs at start-up.
CWindowMarkupDialogs& WindowMarkupDialogs();

} // namespace qx::markupui
