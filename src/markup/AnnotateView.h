// What the markup needs of the window it is shown in: the note bubble, the cursor and the
// selection tracker's mouse loop. The window side implements it; the markup model itself never
// touches a widget, so conversions run the same code without a window.
#pragma once

#include "app/SettingsTypes.h"
#include "markup/MarkupTypes.h"

#include <QString>
#include <cstdint>
#include <vector>

class QImage;

// The text dialog's values.
struct MARKUPTEXTINPUT {
    LOGFONTW font;
    double height = 0.0;
    double rotation = 0.0;
    bool opaque = false;
    bool rotationEnabled = true;
    QString text;
};

class CAnnotateView {
public:
    virtual ~CAnnotateView() = default;

    // The note bubble: made once when the markup is bound to the window.
    virtual void CreateBubble() = 0;
    // Shows the text near the screen position, kept inside the screen.
    virtual void ShowBubble(POINT screen, const QString& text) = 0;
    virtual void HideBubble() = 0;

    virtual POINT ClientToScreen(POINT client) const = 0;
    virtual void SetCursor(HCURSOR cursor) = 0;
    virtual void Invalidate() = 0;
    // What identifies the window in a clipboard block; 0 when it has no such id.
    virtual std::uint64_t GetWindowId() const { return 0; }

    // Runs the tracker's mouse loop from the press point: moves the rectangle, or resizes it
    // by a handle when resizable. true when the user changed it; rect then holds the new one.
    virtual bool TrackRect(RECT& rect, POINT press, bool resizable) = 0;

    // ---- what the drawing tools ask of the window; without one every dialog is cancelled ----
    // The picture the window lays over the page for rubber bands (white where nothing is
    // drawn); null when it shows none.
    virtual QImage* GetFeedbackImage() { return nullptr; }
    // The picture the window lays over the page as it is, for strokes drawn in their own colour
    // while the button is held (freehand lines, the eraser): transparent where nothing is drawn;
    // null when it shows none, and the strokes then go to the feedback picture.
    virtual QImage* GetOverlayImage() { return nullptr; }
    // Something was drawn into the feedback picture or the overlay within the area (client
    // pixels, edges included): the window shows it.
    virtual void FeedbackDrawn(const RECT& /*area*/) {}
    virtual bool IsShiftDown() const { return false; }
    // The text dialog: font, height, rotation and background come in and go back on OK.
    virtual bool AskText(MARKUPTEXTINPUT& /*input*/) { return false; }
    virtual bool AskNote(QString* /*text*/) { return false; }
    // A file-open dialog: filter in the "name|patterns|...||" form, the starting folder and the
    // filter index (changed on OK).
    virtual bool AskOpenFile(const QString& /*filter*/, const QString& /*folder*/, int* /*filterIndex*/,
                             QString* /*path*/)
    {
        return false;
    }
    // The clipboard's bitmap as a packed DIB; false when it holds none.
    virtual bool GetClipboardBitmap(std::vector<BYTE>* /*dib*/) { return false; }
    // A question with Yes and No; false (No) without a window.
    virtual bool AskYesNo(const QString& /*text*/) { return false; }
};

// The selection tracker's state: the selected element's rectangle in client pixels and the
// tracker style (the handles shown).
struct MARKUPTRACKER {
    RECT rect;
    UINT style = 0;
};
