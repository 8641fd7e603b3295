// Closing a document whose markup changed: the question, its three answers, and the runs that
// never ask.
#include "docview/DocFixtures.h"
#include "docview/MarkupSave.h"
#include "docview/QuorvexDoc.h"
#include "docview/RecordingFrame.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

class PlainElement : public CAnnotateElement {
public:
    HRESULT Save(qx::markup::CMarkupWriter&, int) override { return S_OK; }
    HRESULT Load(qx::markup::CMarkupReader&, int) override { return S_OK; }
};

class SilentPrompt : public qx::Prompt {
public:
    SilentPrompt() { qx::SetPrompt(this); }
    ~SilentPrompt() override { qx::SetPrompt(nullptr); }
    qx::PromptAnswer Ask(const QString& text, const QString&, qx::PromptButtons, qx::PromptIcon,
                         qx::PromptAnswer answer) override
    {
        asked << text;
        return answer;
    }
    QStringList asked;
};

enum class Answer { Yes, No, Escape, None };

// Answers the markup question once it shows; records the file name it showed.
class Answerer {
public:
    explicit Answerer(Answer answer) : m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    bool asked = false;
    QString fileName;

private:
    void Poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CMarkupSave*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            m_timer.stop();
            asked = true;
            fileName = dialog->findChild<QLineEdit*>("1139")->text();
            if (m_answer == Answer::Yes)
                dialog->findChild<QPushButton*>("1")->click();
            else if (m_answer == Answer::No)
                dialog->findChild<QPushButton*>("3")->click();
            else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dialog, &escape);
            }
            return;
        }
    }
    Answer m_answer;
    QTimer m_timer;
};

class CloseTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    SilentPrompt prompt;

    std::unique_ptr<CQuorvexDoc> OpenChanged()
    {
        auto doc = std::make_unique<CQuorvexDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(dir.Write("a.plt", qx::test::HpglPages(1))));
        EXPECT_EQ(doc->GetAnnotate()->AddElement(std::make_unique<PlainElement>(), TRUE, FALSE), S_OK);
        return doc;
    }
};

TEST_F(CloseTest, ChangedMarkupAsksAndEscapeKeepsTheDocumentOpen)
{
    struct Case {
        Answer answer;
        BOOL closed;
        int messages;
    };
    // Yes cannot write the markup file in this build: the document stays open and says so,
    // rather than closing over changes that exist nowhere else.
    const Case cases[] = {{Answer::Escape, FALSE, 0}, {Answer::No, TRUE, 0}, {Answer::Yes, FALSE, 1}};
    // A markup file this program cannot read stays as it is whatever the answer.
    static const char kLater[] = "QXM\x0b\x00\x00\x00 from a later version";
    const QByteArray unreadable(kLater, sizeof kLater - 1);
    const QString markup = dir.Write("a.qxm", unreadable);
    for (const Case& c : cases) {
        const auto doc = OpenChanged();
        prompt.asked.clear();
        Answerer answerer(c.answer);
        EXPECT_EQ(doc->OnCloseDocument(), c.closed) << static_cast<int>(c.answer);
        EXPECT_TRUE(answerer.asked);
        EXPECT_EQ(answerer.fileName, QStringLiteral("a.plt"));
        EXPECT_EQ(prompt.asked.size(), c.messages);
        QFile file(markup);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), unreadable);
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
        frame.unattended = false;
        const auto doc = OpenChanged();
        setup(*doc);
        Answerer answerer(Answer::Yes);
        EXPECT_TRUE(doc->OnCloseDocument());
        QApplication::processEvents();
        EXPECT_FALSE(answerer.asked);
        EXPECT_FALSE(QFile::exists(dir.File("a.qxm")));
    }
}

TEST_F(CloseTest, UnchangedMarkupClosesWithoutAQuestion)
{
    CQuorvexDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("b.plt", qx::test::HpglPages(1))));
    Answerer answerer(Answer::Escape);
    EXPECT_TRUE(doc.OnCloseDocument());
    QApplication::processEvents();
    EXPECT_FALSE(answerer.asked);
}

} // namespace
