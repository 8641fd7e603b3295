// The open-failure dialog: its texts and the check box read back at OK.
#include "docview/FormatError.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Children are looked up by object name, which is the control's number as text, so those names are
// part of what the dialog must keep. A fresh dialog for each pass starts the field at 0 again.
TEST(FormatErrorTest, CheckBoxIsReadAtOk)
{
    for (const bool checked : {false, true}) {
        CFormatError dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error"));
        EXPECT_EQ(dialog.m_bDontShowAgain, 0);
        auto* heading = dialog.findChild<QLabel*>("1188");
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->text(), QStringLiteral("Format Not Recognized."));
        EXPECT_EQ(heading->font().pixelSize(), 14);
        ASSERT_TRUE(dialog.findChild<QLabel*>("1189"));
        EXPECT_FALSE(dialog.findChild<QLabel*>("1189")->pixmap().isNull());
        auto* box = dialog.findChild<QCheckBox*>("1187");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("Don't Show This Message Again."));
        box->setChecked(checked);
        // click() runs the connected handlers before it returns, so the result and the field can
        // be read at once although the dialog was not run.
        dialog.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_bDontShowAgain, checked ? 1 : 0);
    }
}

} // namespace
