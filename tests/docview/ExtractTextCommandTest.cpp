// The view's Extract Text command: it opens the text extraction dialog over the view's document,
// and only while the drawing holds text.
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the place of the real dialogs while it lives and only notes which document was passed, so
// no dialog has to be closed by the test.
class ExtractRecorder : public qx::docview::CMarkupDialogs {
public:
    ExtractRecorder() { qx::docview::SetMarkupDialogs(this); }
    ~ExtractRecorder() override { qx::docview::SetMarkupDialogs(nullptr); }
    void ExtractText(CQuorvexDoc* document) override { shown.push_back(document); }
    std::vector<CQuorvexDoc*> shown;
};

TEST(ExtractTextCommand, OpensTheDialogOnlyForDrawingsWithText)
{
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    ExtractRecorder dialogs;
    // The plots differ in the label alone: LB writes text up to the ETX character, \x03, which is
    // the default label terminator in HP-GL.
    const struct {
        const char* name;
        const char* plot;
        bool hasText;
    } cases[] = {
        {"text.plt", "IN;SP1;PU0,0;PD1000,1000;PU;PA100,100;LBDoor\x03;SP0;", true},
        {"lines.plt", "IN;SP1;PU0,0;PD1000,1000;PU;SP0;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plot);
        dialogs.shown.clear();
        CQuorvexDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(c.name, c.plot)));
        // Declared after the document and so destroyed before it, which keeps the view from
        // outliving what it points to.
        CQuorvexView view;
        view.SetDocument(&doc);
        EXPECT_EQ(view.IsCommandEnabled(ID_EXTRACT_TEXT), c.hasText ? TRUE : FALSE);
        // Sent for the disabled case too, so the handler itself has to refuse, not just the menu
        // state.
        view.OnCommand(ID_EXTRACT_TEXT);
        EXPECT_EQ(dialogs.shown, c.hasText ? std::vector<CQuorvexDoc*>{&doc} : std::vector<CQuorvexDoc*>{});
    }
}

} // namespace
