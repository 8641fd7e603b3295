// The markup a document opens with (the file beside the drawing, else the default markup file)
// and reads again on Reload File.
#include "docview/DocFixtures.h"
#include "docview/QuorvexDoc.h"
#include "docview/RecordingFrame.h"
#include "markup/MarkupDefaults.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"
#include "support/ScopedSetting.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using qx::test::MarkupElementCount;

class DocumentMarkupTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    qx::test::RecordingPrompt prompt;

private:
    qx::test::ScopedSetting<QString> m_defaultFile{theMarkupDefaults.DefaultFile};
};

TEST_F(DocumentMarkupTest, OpensWithTheMarkupBesideItElseTheDefaultFile)
{
    QDir(dir.Path()).mkpath(QStringLiteral("d/my.folder"));
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(dir.File("d/a.qxm"), 0, 0, 100, 100, 1));
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(dir.File("d/my.folder/plot.qxm"), 0, 0, 100, 100, 2));
    // A file named like the folder's own markup must not be taken for the drawing's.
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(dir.File("d/my.qxm"), 0, 0, 100, 100, 5));
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(dir.File("default.qxm"), 0, 0, 100, 100, 3));
    struct Case {
        const char* drawing;
        bool withDefault;
        int elements;
    };
    const Case cases[] = {
        {"d/a.plt", true, 1},
        {"d/my.folder/plot", false, 2},
        {"d/b.plt", true, 3},  // no b.qxm: the default markup
        {"d/b.plt", false, 0}, // neither: no markup and nothing said
    };
    for (const Case& c : cases) {
        theMarkupDefaults.DefaultFile = c.withDefault ? dir.File("default.qxm") : QString();
        CQuorvexDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(QString::fromLatin1(c.drawing), qx::test::HpglPages(1))));
        EXPECT_EQ(MarkupElementCount(*doc.GetAnnotate()), c.elements) << c.drawing;
        int modified = 1;
        doc.GetAnnotate()->GetModified(&modified);
        EXPECT_EQ(modified, 0) << c.drawing;
    }
    EXPECT_TRUE(prompt.texts.isEmpty());
}

TEST_F(DocumentMarkupTest, ReloadReadsTheMarkupAgainAndForgetsTheMoves)
{
    const QString markupFile = dir.File("three.qxm");
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(markupFile, 0, 0, 100, 100, 1));
    CQuorvexDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("three.plt", qx::test::HpglPages(3))));
    CAnnotate* markup = doc.GetAnnotate();
    CAnnotateElement* added = qx::test::AddRedRectangle(*markup, 10, 10, 20, 20);
    ASSERT_NE(added, nullptr);
    for (int i = 0; i < 3; ++i)
        markup->GetUndo().PushMove(added->GetId(), i, i);
    ASSERT_TRUE(markup->CanUndo());
    int loaded = 0;
    doc.SetPage(2, loaded);

    ASSERT_TRUE(doc.ReloadFile());
    EXPECT_EQ(doc.GetCurrentPage(), 2);
    EXPECT_EQ(MarkupElementCount(*markup), 1) << "the file's markup replaced the element added";
    EXPECT_EQ(markup->Undo(), 0);

    // Without a markup file the markup shown stays, but its moves are gone all the same.
    QFile::remove(markupFile);
    added = qx::test::AddRedRectangle(*markup, 10, 10, 20, 20);
    markup->GetUndo().PushMove(added->GetId(), 1, 1);
    ASSERT_TRUE(doc.ReloadFile());
    EXPECT_EQ(MarkupElementCount(*markup), 2);
    EXPECT_EQ(markup->Undo(), 0);
}

} // namespace
