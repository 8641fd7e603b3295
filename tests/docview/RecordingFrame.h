// A main frame for the document and view tests: records every call as one line and answers
// from fields the test sets.
#pragma once

#include "docview/FrameServices.h"
#include "markup/Annotate.h"

#include <QFile>
#include <vector>

#include <QString>
#include <QRegularExpression>
#include <QStringList>

namespace qx::test {

// Stands in for the application's main frame while documents and views run under test. Building
// one installs it through SetFrameServices, so code that asks for the frame reaches this object
// until it is destroyed. Commands and notifications append a line of text to calls, in the order
// they arrive, while queries answer from the public fields and leave no line. A test sets the
// fields first, runs the code, then reads calls, With() or listed.
class RecordingFrame : public qx::docview::CFrameServices {
public:
    RecordingFrame() { qx::docview::SetFrameServices(this); }
    // Clears the registration whichever frame holds it, so with two frames alive the end of either
    // leaves none installed.
    ~RecordingFrame() override { qx::docview::SetFrameServices(nullptr); }
    // A copy would not register itself, yet its destructor would still unregister the original.
    RecordingFrame(const RecordingFrame&) = delete;
    RecordingFrame& operator=(const RecordingFrame&) = delete;

    // Only the kind is kept in the line; the first argument is dropped.
    void BeginProgress(int, int kind) override { calls << QStringLiteral("BeginProgress %1").arg(kind); }
    BOOL EndProgress() override
    {
        calls << QStringLiteral("EndProgress");
        return TRUE;
    }
    BOOL SetStatusMessage(const QString& text) override
    {
        calls << "SetStatusMessage " + text;
        return TRUE;
    }
    CQuorvexDoc* GetPagesPaneDocument() const override { return pagesDocument; }
    // Keeps the pointer for GetPagesPaneDocument, but the line says only "doc" or "null", so
    // expected texts don't depend on addresses.
    void SetPagesPaneDocument(CQuorvexView*, CQuorvexDoc* document) override
    {
        pagesDocument = document;
        calls << QStringLiteral("SetPagesPaneDocument %1").arg(document ? "doc" : "null");
    }
    void UpdatePageThumbnail(int page) override
    {
        calls << QStringLiteral("UpdatePageThumbnail %1").arg(page);
    }
    void FillPagesPane(CQuorvexView*, CQuorvexDoc* document) override
    {
        calls << QStringLiteral("FillPagesPane %1").arg(document ? "doc" : "null");
    }
    void UpdatePageCombo(int page, int count) override
    {
        calls << QStringLiteral("UpdatePageCombo %1 %2").arg(page).arg(count);
    }
    void UpdateScaleCombo(int first, int second) override
    {
        calls << QStringLiteral("UpdateScaleCombo %1 %2").arg(first).arg(second);
    }
    void SetZoomText(const QString& text) override { calls << "SetZoomText " + text; }
    void FillMarkupList(CQuorvexView*, CAnnotate* markup) override
    {
        calls << QStringLiteral("FillMarkupList");
        // Emptied before the markup is looked at, so a null markup or a failed count leaves an
        // empty list, not the ids of an earlier fill.
        listed.clear();
        int count = 0;
        if (markup && SUCCEEDED(markup->GetElementCount(&count)))
            for (int i = 0; i < count; ++i) {
                CAnnotateElement* e = nullptr;
                markup->GetElementAt(i, &e);
                listed.push_back(e->GetId());
            }
    }
    // A negative selectedRow means no selection: the result is FALSE and *index is left untouched.
    BOOL GetSelectedMarkupElement(int* index) override
    {
        if (selectedRow < 0)
            return FALSE;
        *index = selectedRow;
        return TRUE;
    }
    // Writes just a fixed heading with no rows, and leaves no line in calls.
    void ExportMarkupList(QFile& file) override { file.write("id,type\n"); }
    int GetColorButtonColor(unsigned) const override { return buttonColor; }
    void OpenDocumentFile(const QString& path) override { calls << "OpenDocumentFile " + path; }
    void UpdateColorButtons() override { calls << QStringLiteral("UpdateColorButtons"); }
    bool IsUnattended() const override { return unattended; }
    CReferenceWindow* GetReferenceWindow() override { return reference; }
    void OnOptions() override { calls << QStringLiteral("OnOptions"); }
    void HideDetailMagnifier() override { calls << QStringLiteral("HideDetailMagnifier"); }
    BOOL IsFullScreen() const override { return fullScreen ? TRUE : FALSE; }
    QImage* GetDetailMagnifier() override { return magnifier; }
    void DrawMagnifierCrosshair() override { calls << QStringLiteral("DrawMagnifierCrosshair"); }
    void PostCommand(unsigned id) override
    {
        calls << QStringLiteral("PostCommand %1").arg(id);
        // The base class still handles the command after it is recorded.
        CFrameServices::PostCommand(id);
    }
    void ReleaseToolboxButton(int tool) override
    {
        calls << QStringLiteral("ReleaseToolboxButton %1").arg(tool);
    }

    // The calls whose text starts with the prefix.
    QStringList With(const QString& prefix) const
    {
        // The prefix is escaped, so characters special to regular expressions match literally, and
        // the anchor keeps out lines that merely contain it.
        return calls.filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    }

    QStringList calls;
    // The element ids of the last markup list fill.
    std::vector<int> listed;
    int selectedRow = -1;
    int buttonColor = -1;
    // Not owned; set by the test or by SetPagesPaneDocument.
    CQuorvexDoc* pagesDocument = nullptr;
    bool unattended = false;
    bool fullScreen = false;
    QImage* magnifier = nullptr;
    CReferenceWindow* reference = nullptr;
};

} // namespace qx::test
