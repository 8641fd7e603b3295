// Closing a document whose markup changed: the question, its three answers, and the runs that
// never ask.
#include "docview/DocFixtures.h"
#include "docview/QuorvexDoc.h"
#include "docview/RecordingFrame.h"
#include "support/MarkupSaveAnswer.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Answer = qx::test::MarkupSaveAnswer::Answer;
using Answerer = qx::test::MarkupSaveAnswer;

// GoogleTest builds a fresh fixture for each test, so the folder, frame and prompt carry over
// between the passes of a loop inside one test but not from one test to the next. That is why the
// loops below reset files, texts and flags themselves.
class CloseTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    qx::test::RecordingPrompt prompt;

    // Writes a one-page a.plt, opens it and adds one rectangle, so the document returned has
    // unsaved markup. The checks are EXPECT because ASSERT returns void and cannot be used in a
    // function that returns a value.
    std::unique_ptr<CQuorvexDoc> OpenChanged()
    {
        auto doc = std::make_unique<CQuorvexDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(dir.Write("a.plt", qx::test::HpglPages(1))));
        EXPECT_NE(qx::test::AddRedRectangle(*doc->GetAnnotate(), 0, 0, 100, 100), nullptr);
        return doc;
    }
};

TEST_F(CloseTest, CancelIsOfferedWhereTheCloseCanStillBeStopped)
{
    struct Case {
        BOOL canStop;
        bool offered;
        BOOL closed;
    };
    // Where the window is already going, the question is Yes or No; Escape there saves nothing.
    const Case cases[] = {{TRUE, true, FALSE}, {FALSE, false, FALSE}};
    const QString markup = dir.File("a.qxm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canStop);
        QFile::remove(markup);
        const auto doc = OpenChanged();
        Answerer answerer(Answer::Cancel);
        // Both passes expect FALSE: an unanswered question counts as not closed even where Cancel
        // was not on offer.
        EXPECT_EQ(doc->OnCloseDocument(c.canStop), c.closed);
        EXPECT_EQ(answerer.asked, 1);
        EXPECT_EQ(answerer.cancelOffered, c.offered);
        EXPECT_FALSE(QFile::exists(markup));
        // Starts at 0 so that the check fails if the call leaves it untouched.
        int modified = 0;
        doc->GetAnnotate()->GetModified(&modified);
        EXPECT_NE(modified, 0) << "the changes are still there to be saved";
    }
}

TEST_F(CloseTest, ChangedMarkupAsksAndYesWritesTheMarkupFile)
{
    struct Case {
        Answer answer;
        BOOL closed;
        bool written;
    };
    // Yes has to stay last: the file it writes is read after the loop, and each pass begins by
    // deleting a.qxm.
    const Case cases[] = {
        {Answer::Escape, FALSE, false}, {Answer::No, TRUE, false}, {Answer::Yes, TRUE, true}};
    const QString markup = dir.File("a.qxm");
    for (const Case& c : cases) {
        // Without this, a file left by an earlier pass would be loaded with the plot and would
        // also satisfy the check for a written one.
        QFile::remove(markup);
        const auto doc = OpenChanged();
        prompt.texts.clear();
        Answerer answerer(c.answer);
        EXPECT_EQ(doc->OnCloseDocument(), c.closed) << static_cast<int>(c.answer);
        EXPECT_EQ(answerer.asked, 1);
        EXPECT_EQ(answerer.fileName, QStringLiteral("a.plt"));
        EXPECT_TRUE(prompt.texts.isEmpty());
        ASSERT_EQ(QFile::exists(markup), c.written) << static_cast<int>(c.answer);
    }
    // Written in the "saveformat" version, 10, and read back whole.
    const QByteArray bytes = qx::test::FileContents(markup);
    // 33 bytes of signature, a four-byte number, then the version at offsets 37 to 40: 41 bytes at
    // least.
    ASSERT_GE(bytes.size(), 41);
    EXPECT_TRUE(bytes.startsWith("Oltrane Systemworks Markup Format"));
    // The length is passed because the literal contains zero bytes, where a plain C string would
    // end.
    EXPECT_EQ(bytes.mid(37, 4), QByteArray("\x0a\0\0\0", 4));
    CAnnotate back;
    ASSERT_EQ(back.LoadMarkupFile(markup), S_OK);
    EXPECT_EQ(qx::test::MarkupElementCount(back), 1);
}

TEST_F(CloseTest, UnreadableMarkupFileIsNeverWrittenOver)
{
    // A file of a later version: this program reads none of it.
    QByteArray later("Oltrane Systemworks Markup Format", 33);
    // Five little-endian 32-bit numbers follow the signature. The second, 11, lands at offset 37,
    // where a saved file holds 10.
    for (const char v : {1, 11, 0, 1, 0})
        later += QByteArray(1, v) + QByteArray(3, '\0');
    later += "elements of the later kind";
    // Written before the document is opened, so that opening a.plt meets it.
    const QString markup = dir.Write("a.qxm", later);
    struct Case {
        Answer answer;
        BOOL closed;
        int messages;
    };
    // Yes cannot keep the changes without losing the file: the document stays open and says why.
    const Case cases[] = {{Answer::Yes, FALSE, 1}, {Answer::No, TRUE, 0}};
    for (const Case& c : cases) {
        const auto doc = OpenChanged();
        EXPECT_EQ(doc->GetAnnotate()->GetFailedPath(), markup);
        prompt.texts.clear();
        Answerer answerer(c.answer);
        EXPECT_EQ(doc->OnCloseDocument(), c.closed) << static_cast<int>(c.answer);
        EXPECT_EQ(answerer.asked, 1);
        ASSERT_EQ(prompt.texts.size(), c.messages);
        if (c.messages)
            EXPECT_TRUE(prompt.texts.front().contains(QStringLiteral("could not be read")))
                << prompt.texts.front().toStdString();
        // Checked after both answers, byte for byte; the second pass also relies on the file being
        // unchanged.
        EXPECT_EQ(qx::test::FileContents(markup), later);
    }
}

TEST_F(CloseTest, NobodyIsAskedUnattendedOrUnderRestrictions)
{
    const std::function<void(CQuorvexDoc&)> setups[] = {
        [this](CQuorvexDoc&) { frame.unattended = true; },
        [](CQuorvexDoc& d) { d.GetAnnotate()->SetNoSave(TRUE); },
        [](CQuorvexDoc& d) { d.GetAnnotate()->SetNoEdit(TRUE); },
    };
    for (const auto& setup : setups) {
        // The frame outlives the pass, so the first setup's flag must be cleared. The other two
        // setups act on a document that is new each time.
        frame.unattended = false;
        const auto doc = OpenChanged();
        setup(*doc);
        // Yes is the answer that would write a.qxm, so a stray question would show in the file
        // check as well as in the count.
        Answerer answerer(Answer::Yes);
        EXPECT_TRUE(doc->OnCloseDocument());
        // Runs events still queued after the close, so that a question raised late is counted too.
        QApplication::processEvents();
        EXPECT_EQ(answerer.asked, 0);
        EXPECT_FALSE(QFile::exists(dir.File("a.qxm")));
    }
}

TEST_F(CloseTest, UnchangedMarkupClosesWithoutAQuestion)
{
    CQuorvexDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("b.plt", qx::test::HpglPages(1))));
    // Escape would keep the document open, so an unexpected question also fails the check on the
    // close.
    Answerer answerer(Answer::Escape);
    EXPECT_TRUE(doc.OnCloseDocument());
    QApplication::processEvents();
    EXPECT_EQ(answerer.asked, 0);
}

} // namespace
