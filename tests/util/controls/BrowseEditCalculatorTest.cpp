// The browse edit's calculator and search modes, pressed as a user presses them, and where the
// focus goes after each press of the button.
#include "util/controls/BrowseEdit.h"
#include "util/controls/CalculatorPopup.h"

#include "support/ModalDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Drives a real CBCGPMyEdit in a shown window with synthetic mouse and key events, then reads back
// its text, its modified flag and the focus. Each test or loop pass starts from a new Window,
// which puts the focus on a second line edit, so a press of the browse button that moves the focus
// shows up in focusWidget(). A test enables one mode, usually sets a text, then calls Press();
// Keys() needs the calculator to be open by then. GetCalculator() returning null is how the tests
// see that the calculator has closed.
struct Window {
    QWidget window;
    CBCGPMyEdit* edit;
    QLineEdit* other;

    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new CBCGPMyEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }
    void Press() { QTest::mouseClick(edit->GetBrowseButton(), Qt::LeftButton); }
    // Clicks the calculator's keys by their names ("0".."9", ".", "+", "-", "*", "/", "=", "C").
    void Keys(const QString& keys)
    {
        CCalculatorPopup* calculator = edit->GetCalculator();
        // A failed ASSERT leaves only Keys(), not the test that called it, so the checks after the
        // call still run.
        ASSERT_NE(calculator, nullptr);
        for (QChar k : keys) {
            auto* key = calculator->findChild<QPushButton*>(QString(k));
            ASSERT_NE(key, nullptr) << k.toLatin1();
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }
};

TEST(BrowseEditCalculator, OpensAtTheEditsNumber)
{
    // Each pair is the edit's text and the display expected for it. Comma and point both count as
    // the decimal sign in either locale; text that is no number, or one too large for a double
    // such as 1e999, opens at 0.
    const std::pair<const char*, const char*> cases[] = {{"1,5", "1.5"}, {"1.5", "1.5"}, {"", "0"},
                                                         {"abc", "0"},   {"1e999", "0"}, {"-2,25", "-2.25"}};
    for (const char* localeName : {"C", "de_DE.UTF-8"}) {
        // setlocale may reuse the storage it returns, so the name is copied before the locale
        // changes.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        // Where the locale is not installed, setlocale returns null and changes nothing, so
        // skipping needs no restore.
        if (!std::setlocale(LC_ALL, localeName))
            continue;
        for (const auto& [text, shown] : cases) {
            Window w;
            w.edit->EnableCalculatorButton();
            w.edit->setText(QString::fromLatin1(text));
            w.Press();
            ASSERT_NE(w.edit->GetCalculator(), nullptr) << text;
            EXPECT_EQ(w.edit->GetCalculator()->DisplayText(), QString::fromLatin1(shown))
                << text << " " << localeName;
            // At the edit's lower left corner, give or take the window frame the platform adds.
            const QPoint corner = w.edit->mapToGlobal(QPoint(0, w.edit->height()));
            EXPECT_LE((w.edit->GetCalculator()->pos() - corner).manhattanLength(), 4);
            EXPECT_EQ(w.window.focusWidget(), w.other) << "showing the calculator leaves the focus";
            w.edit->GetCalculator()->close();
        }
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST(BrowseEditCalculator, EqualsOrEnterWritesTheResult)
{
    struct Case {
        const char* text;
        const char* keys;
        bool enter;
        const char* result;
    };
    // Keys work from left to right on the edit's number: 10/4*2 goes through 2.5 to 5, and C drops
    // the 7 before 12/4. Division by zero closes the calculator and keeps "1,5", comma included.
    const Case cases[] = {
        {"1,5", "*2=", false, "3"},     {"1,5", "+1", true, "2.5"},   {"7", "C12/4=", false, "3"},
        {"", "0.1+0.2=", false, "0.3"}, {"1,5", "/0=", false, "1,5"}, {"2", "-5=", false, "-3"},
        {"10", "/4*2=", false, "5"},
    };
    for (const Case& c : cases) {
        Window w;
        w.edit->EnableCalculatorButton();
        w.edit->setText(QString::fromLatin1(c.text));
        w.edit->setModified(false);
        w.Press();
        w.Keys(QString::fromLatin1(c.keys));
        if (c.enter)
            QTest::keyClick(w.edit->GetCalculator(), Qt::Key_Return);
        EXPECT_EQ(w.edit->GetCalculator(), nullptr) << c.keys;
        EXPECT_EQ(w.edit->text(), QString::fromLatin1(c.result)) << c.keys;
        // Compared as QByteArray, so by content and not by pointer: only a result that differs
        // from the old text may set the flag.
        EXPECT_EQ(w.edit->isModified(), QByteArray(c.text) != QByteArray(c.result)) << c.keys;
    }
}

TEST(BrowseEditCalculator, ASecondPressClosesItWritingNothing)
{
    Window w;
    w.edit->EnableCalculatorButton();
    w.edit->setText(QStringLiteral("4"));
    w.Press();
    // Leaves 4*3 pending, so a close that wrote its result would show as 12.
    w.Keys(QStringLiteral("*3"));
    w.Press();
    EXPECT_EQ(w.edit->GetCalculator(), nullptr);
    EXPECT_EQ(w.edit->text(), QStringLiteral("4"));
    EXPECT_EQ(w.window.focusWidget(), w.other) << "closing the calculator leaves the focus";
    w.Press();
    ASSERT_NE(w.edit->GetCalculator(), nullptr);
    EXPECT_EQ(w.edit->GetCalculator()->DisplayText(), QStringLiteral("4"));
}

TEST(BrowseEditSearch, TheButtonClearsTheTextAndLeavesTheFocus)
{
    Window w;
    w.edit->EnableSearchMode(true, QStringLiteral("Search"));
    EXPECT_EQ(w.edit->placeholderText(), QStringLiteral("Search"));
    w.edit->setText(QStringLiteral("plan"));
    w.Press();
    EXPECT_TRUE(w.edit->text().isEmpty());
    EXPECT_EQ(w.window.focusWidget(), w.other);
    // Empty, the button does what the edit's mode does: here nothing but focusing the edit.
    w.Press();
    EXPECT_EQ(w.window.focusWidget(), w.edit);
}

TEST(BrowseEditFocus, AfterAFileOrFolderChoiceTheEditHasTheFocus)
{
    for (bool folder : {false, true}) {
        Window w;
        if (folder)
            w.edit->EnableFolderBrowseButton();
        else
            w.edit->EnableFileBrowseButton(QString(), QStringLiteral("All Files (*.*)|*.*||"));
        // Set up before the press, since the focus check right after Press() counts on the chooser
        // having come and gone by then.
        qx::test::WhenShown<QFileDialog>([](QFileDialog& d) { d.reject(); });
        w.Press();
        EXPECT_EQ(w.window.focusWidget(), w.edit) << folder;
    }
}

} // namespace
