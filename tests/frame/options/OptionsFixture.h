// The main window with a private profile, and the Options sheet opened through its command and
// driven by a test.
#pragma once

#include "app/Settings.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "frame/options/OptionsSheet.h"
#include "platform/ProfileStore.h"
#include "support/ModalDialog.h"
#include "support/TempProfile.h"
#include "util/controls/TreeOptionsCtrl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qx::test {

using qx::options::COptionsSheet;
using qx::util::CTreeOptionsCtrl;

inline const QString kWorkspace = QStringLiteral("Workspace (Unicode)");

// Saves a picture of the sheet in the test output folder.
inline void SaveSheetPicture(QWidget& sheet, const QString& name)
{
    QApplication::processEvents();
    const QString folder = QStringLiteral(QX_BIN_DIR "/../test-output");
    QDir().mkpath(folder);
    sheet.grab().save(folder + u'/' + name);
}

// A click on a check box or radio button where its box is (a wide one has empty room right of
// its text, which a click does not count).
inline void ClickBox(QWidget* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

class OptionsFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { theSettings.LoadStartupSettings(); }

    void SetUp() override
    {
        // The window stores into the profile it was made with, so both go before new ones come.
        frame.reset();
        profile.reset();
        profile = std::make_unique<qx::test::TempProfile>();
        theSettings.SaveOnExit = 1;
        frame = std::make_unique<CMainFrame>(nullptr);
    }
    void TearDown() override
    {
        frame.reset();
        profile.reset();
    }

    // Opens the sheet through the window's "Options..." command, runs `act` on it and ends it
    // with OK (or Cancel); true when it ended with OK.
    bool Run(const std::function<void(COptionsSheet&)>& act, bool ok = true)
    {
        bool accepted = false;
        qx::test::WhenShown<COptionsSheet>([&](COptionsSheet& sheet) {
            sheet.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
            act(sheet);
            if (sheet.isVisible()) {
                if (ok)
                    QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                else
                    sheet.reject();
            }
            if (sheet.isVisible())
                sheet.reject();
            accepted = sheet.result() == QDialog::Accepted;
        });
        frame->Commands().Action(32786)->trigger();
        return accepted;
    }
    // The settings as stored once the window has gone.
    int Stored(const char* name, int fallback = -12345)
    {
        frame.reset();
        return qx::Profile().GetProfileInt(kWorkspace, QString::fromLatin1(name), fallback);
    }
    static CTreeOptionsCtrl* Tree(COptionsSheet& sheet)
    {
        return sheet.GetActivePageAt()->findChild<CTreeOptionsCtrl*>("1158");
    }
    static QTreeWidgetItem* Row(CTreeOptionsCtrl* tree, const QString& start)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).startsWith(start))
                return *it;
        return nullptr;
    }
    static void ClickRow(CTreeOptionsCtrl* tree, QTreeWidgetItem* row)
    {
        tree->scrollToItem(row);
        const QRect r = tree->visualItemRect(row);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 30, r.center().y()));
    }
    template <class T> static T* Find(COptionsSheet& sheet, int id)
    {
        return sheet.GetActivePageAt()->findChild<T*>(QString::number(id));
    }

    std::unique_ptr<qx::test::TempProfile> profile;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace qx::test
