// The view as the window of its document's markup: the cursor and note bubble the markup asks
// for, its repaints, its rubber bands on the view's feedback picture, the selection tracker's drag
// and the dialogs of the drawing tools.
#pragma once

#include "docview/QuorvexView.h"
#include "markup/AnnotateView.h"

class CViewMarkupWindow : public CAnnotateView {
public:
    explicit CViewMarkupWindow(CQuorvexView* view) : m_pView(view) {}

    void CreateBubble() override { m_bubble.Create(); }
    void ShowBubble(POINT screen, const QString& text) override;
    void HideBubble() override;
    POINT ClientToScreen(POINT client) const override;
    void SetCursor(HCURSOR cursor) override;
    void Invalidate() override;
    std::uint64_t GetWindowId() const override;
    // The tracker follows the mouse until the left button comes up (the change is taken) or
    // Escape or the right button ends it (the change is dropped).
    bool TrackRect(RECT& rect, POINT press, bool resizable) override;
    QImage* GetFeedbackImage() override;
    QImage* GetOverlayImage() override;
    void FeedbackDrawn(const RECT& area) override;
    bool IsShiftDown() const override;
    bool AskText(MARKUPTEXTINPUT& input) override;
    bool AskNote(QString* text) override;
    bool AskOpenFile(const QString& filter, const QString& folder, int* filterIndex, QString* path) override;
    bool GetClipboardBitmap(std::vector<BYTE>* dib) override;
    bool AskYesNo(const QString& text) override;

    // The note bubble the markup shows over an element.
    const CBubble& GetNoteBubble() const { return m_bubble; }

private:
    CQuorvexView* m_pView;
    CBubble m_bubble;
};
