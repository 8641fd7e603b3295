// The view's markup file commands (save beside the drawing, save as, export of the page shown,
// import, reload), finding a markup element and the views saved in the markup. Each works on the
// markup of the view's document; without the right to save (or to edit, where the markup or its
// views would change) it does nothing.
#pragma once

#include "platform/Types.h"

#include <QString>

class CQuorvexDoc;
class CQuorvexView;

namespace qx::docview {

// "Save Markup": the markup beside the drawing in the "saveformat" version.
void SaveMarkup(CQuorvexView& view);
// "Save As...": binary version 10, version 9 or XML by the chosen entry.
void SaveMarkupAs(CQuorvexView& view);
// "Export Markup...": the markup of the page shown, in the chosen format.
void ExportMarkup(CQuorvexView& view);
// "Import Markup from File..." appends a markup file; "Reload" reads the one beside the drawing.
void ImportMarkup(CQuorvexView& view);
void ReloadMarkup(CQuorvexView& view);
// "Find Markup Element...": the first element that the find dialog's answer names is zoomed to.
void FindMarkupElement(CQuorvexView& view);
// The element "Show Next Markup Element" shows after `current`: the next one, or the first
// after the last.
int NextElementIndex(int current, int count);
// "Save View" stores the page, rotation and visible area; "Views..." restores a stored one.
void SaveView(CQuorvexView& view);
void RestoreView(CQuorvexView& view);

// Writes the document's markup beside the drawing: FALSE, after telling the user why, when it
// was not written (a file that could not be read is never overwritten).
BOOL SaveMarkupBesideDrawing(CQuorvexDoc& document);
// A save chooser that refuses, and asks again for, a name that is being read or is no regular
// file; the filter index as the markup dialogs count it.
bool AskOutputFile(const QString& filter, const QString& proposed, const QString& extension, QString* path,
                   int* filterIndex = nullptr);

} // namespace qx::docview
