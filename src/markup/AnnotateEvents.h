// What the markup tells the window that shows it. The view implements it; the markup calls it
// only while a receiver is set.
#pragma once

class CAnnotateEvents {
public:
    virtual ~CAnnotateEvents() = default;
    virtual void OnElementAdded(int id) = 0;
    virtual void OnElementDeleted(int id) = 0;
    virtual void OnElementChanged(int id) = 0;
    virtual void OnShowNote(int id) = 0;
    virtual void OnOpenLink(const char16_t* target) = 0;
    virtual void OnStatusText(const char16_t* text) = 0;
    virtual void OnPlaySound(int id) = 0;
    virtual void OnMarkupLoaded() = 0;
    virtual void OnColorsChanged(int layer) = 0;
};
