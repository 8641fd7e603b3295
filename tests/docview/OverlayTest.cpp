// Overlays: the settings file beside an overlay file, the "Add Overlay File" dialog that reads
// and writes it, and the "Overlay File Settings" dialog over the ten slots.
#include "docview/AddOverlayFile.h"
#include "docview/OverlaySettingFile.h"
#include "docview/OverlaySettings.h"
#include "docview/PaintedView.h"
#include "docview/PdfPublisherSupport.h"
#include "export/ExportTestSupport.h"
#include "markup/Annotate.h"
#include "support/ModalDialog.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "util/controls/ColorButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using qx::docview::OVERLAYSETTING;
using qx::test::PaintedViewTest;

// Builds a one-stroke HPGL drawing: the pen travels up to the first point and comes down to the
// second, so the two points are opposite corners of the drawing's extent. HPGL has 1016 units to
// the inch, which makes Plot(0, 0, 2032, 2032) a drawing 2 inches on each side.
QByteArray Plot(int x0, int y0, int x1, int y1)
{
    return "IN;SP1;PU" + QByteArray::number(x0) + "," + QByteArray::number(y0) + ";PD" +
           QByteArray::number(x1) + "," + QByteArray::number(y1) + ";PU;SP0;";
}

// Looks a control up by object name, which is its numeric id written as text, and by widget type.
// A miss is recorded as a failure, but the null pointer is still returned to the caller.
template <class W> W* Control(QWidget& dialog, int id)
{
    W* w = dialog.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

// Clears first because keyClicks inserts at the cursor and would otherwise add to the old number.
// Sending keys also raises textEdited, which setText does not.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

TEST(OverlaySettingFile, RecordKeepsItsLayoutAndForeignRecordsAreRefused)
{
    OVERLAYSETTING written;
    written.offsetX = 25.4;
    written.offsetY = -3.5;
    written.scale = 2.0;
    written.useOriginal = 1;
    written.color = 0x00FF00;
    const QByteArray bytes = qx::docview::EncodeOverlaySetting(written);
    // The signature field takes 30 bytes, then come 2 bytes of padding, a 4-byte version, three
    // 8-byte doubles and two 4-byte integers: 30 + 2 + 4 + 24 + 4 + 4 = 68.
    ASSERT_EQ(bytes.size(), 68);
    EXPECT_EQ(bytes.left(30), QByteArray("Quorvex Overlay Setting").leftJustified(30, '\0'));
    EXPECT_EQ(bytes.mid(30, 2), QByteArray(2, '\0'));
    // The test never sets the version, so a fresh OVERLAYSETTING must already carry 2.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 32), 2u);
    double x = 0;
    // The double is read as a 64-bit integer so that the little-endian order is undone on any
    // host; memcpy then moves the bits across without a conversion, which is why exact equality
    // can be asked for.
    const quint64 xBits = qFromLittleEndian<quint64>(bytes.constData() + 36);
    std::memcpy(&x, &xBits, sizeof x);
    EXPECT_EQ(x, 25.4);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 60), 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 64), 0x00FF00);

    OVERLAYSETTING read;
    ASSERT_TRUE(qx::docview::DecodeOverlaySetting(bytes, read));
    EXPECT_EQ(read.offsetX, 25.4);
    EXPECT_EQ(read.offsetY, -3.5);
    EXPECT_EQ(read.scale, 2.0);
    EXPECT_EQ(read.useOriginal, 1);
    EXPECT_EQ(read.color, 0x00FF00);

    // Copies the good record and overwrites the eight bytes at `at`, so each bad record differs
    // from a valid one in a single field. Offset 44 is offsetY and 52 is scale.
    const auto withDouble = [&](int at, double value) {
        QByteArray b = bytes;
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian(bits, b.data() + at);
        return b;
    };
    QByteArray otherSignature = bytes;
    // Index 8 is the capital O of the second word, so this changes nothing but its case: the
    // signature has to match exactly.
    otherSignature[8] = 'o';
    const struct {
        const char* what;
        QByteArray bytes;
    } foreign[] = {
        {"a signature byte changed", otherSignature},
        {"67 bytes", bytes.left(67)},
        {"a NaN offset", withDouble(44, std::numeric_limits<double>::quiet_NaN())},
        {"an infinite scale", withDouble(52, std::numeric_limits<double>::infinity())},
        {"a scale of 0", withDouble(52, 0.0)},
    };
    for (const auto& f : foreign) {
        OVERLAYSETTING untouched;
        // 7 is a marker: a refused record must leave the caller's structure as it was, not half
        // filled.
        untouched.offsetX = 7;
        EXPECT_FALSE(qx::docview::DecodeOverlaySetting(f.bytes, untouched)) << f.what;
        EXPECT_EQ(untouched.offsetX, 7) << f.what;
    }
}

// Fixture with a 2-inch overlay file on disk and a 4-inch base drawing. A test opens its base
// first, then drives the dialogs through the view's commands as the menu would.
class OverlayTest : public PaintedViewTest {
protected:
    void SetUp() override
    {
        // With Metric on, the dialogs take offsets in millimetres while the document holds inches,
        // so 25.4 typed becomes 1.0 stored.
        theSettings.Metric = 1;
        overlay = dir.Write(QStringLiteral("plan.plt"), Plot(0, 0, 2032, 2032));
        qx::docview::SetHelpHandler([this](QWidget*, const QString& topic) { help << topic; });
    }
    // The handler captures this fixture, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { qx::docview::SetHelpHandler(nullptr); }

    void OpenBase() { Open(Plot(0, 0, 4064, 4064), QStringLiteral("base.plt")); }

    // Runs "Add Overlay File..." with `act` playing the user; the dialog's result.
    void AddOverlay(std::function<void(CAddOverlayFile&)> act)
    {
        // Must be armed before the command is sent: the dialog is modal and OnCommand does not
        // return until it closes. For the same reason `act` has to end by pressing OK (1) or
        // Cancel (2).
        qx::test::WhenShown<CAddOverlayFile>(act);
        ASSERT_TRUE(view.OnCommand(32968));
    }

    QString overlay;
    QStringList help;
    qx::test::SettingsRestore restore{&theSettings.Metric};
};

TEST_F(OverlayTest, SaveSettingsWritesTheShownValuesAndOkAddsTheOverlayInInches)
{
    OpenBase();
    // Both start at the opposite of what is expected, so the test fails if the callback never
    // runs.
    bool enabledBefore = true, enabledAfter = false;
    AddOverlay([&](CAddOverlayFile& d) {
        // Joined with "or", so one enabled control is enough to fail the check before a path is
        // typed. The check after typing uses "and", since by then all of them must be enabled.
        enabledBefore = Control<QLineEdit>(d, 1319)->isEnabled() || Control<QPushButton>(d, 4)->isEnabled();
        QTest::keyClicks(Control<QLineEdit>(d, 1150), overlay);
        enabledAfter = Control<QLineEdit>(d, 1319)->isEnabled() && Control<QLineEdit>(d, 1321)->isEnabled() &&
                       Control<QLineEdit>(d, 1323)->isEnabled() && Control<QCheckBox>(d, 1327)->isEnabled() &&
                       Control<QPushButton>(d, 4)->isEnabled();
        EXPECT_FALSE(Control<qx::util::CColorButton>(d, 1241)->isEnabled());
        Retype(Control<QLineEdit>(d, 1319), QStringLiteral("25.4"));
        qx::test::ScreenshotDialog(&d, QStringLiteral("overlay-add.png"));
        QTest::mouseClick(Control<QPushButton>(d, 4), Qt::LeftButton);
        // F1 goes to the dialog itself, which is made the active window first because a click has
        // just been sent to one of its buttons.
        QApplication::setActiveWindow(&d);
        QTest::keyClick(&d, Qt::Key_F1);
        QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
    });
    EXPECT_FALSE(enabledBefore);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(help, QStringList{QStringLiteral("overlayadd.htm")});

    // The suffix is added to the whole file name, giving plan.plt.qco; the overlay's own extension
    // stays.
    const QByteArray saved = qx::test::FileContents(overlay + QStringLiteral(".qco"));
    ASSERT_EQ(saved.size(), 68);
    OVERLAYSETTING read;
    ASSERT_TRUE(qx::docview::DecodeOverlaySetting(saved, read));
    EXPECT_EQ(read.version, 2u);
    // The file keeps the number as it was typed, with no unit and no conversion. The document
    // below gets the same offset as 25.4 / 25.4 = 1.0 inch.
    EXPECT_EQ(read.offsetX, 25.4);
    EXPECT_EQ(read.scale, 1.0);
    // -1 means that the overlay keeps its own colours.
    EXPECT_EQ(read.color, -1);

    QString path;
    double x = 0, y = 0, scale = 0, reserved = 0;
    int color = 0;
    // GetOverlay answers 0 for a slot in use and fills in the values.
    ASSERT_EQ(doc.GetOverlay(0, path, x, y, scale, reserved, color), 0);
    EXPECT_EQ(path, overlay);
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_EQ(color, -1);

    // Shown again without "Metric": the number as saved, now in inches.
    theSettings.Metric = 0;
    QString shown, unit;
    AddOverlay([&](CAddOverlayFile& d) {
        QTest::keyClicks(Control<QLineEdit>(d, 1150), overlay);
        shown = Control<QLineEdit>(d, 1319)->text();
        unit = Control<QLabel>(d, 1320)->text();
        QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
    });
    EXPECT_EQ(shown, "25.4");
    EXPECT_EQ(unit, "inch");
}

TEST_F(OverlayTest, SettingsFileDecidesTheColourAndForeignFilesChangeNothing)
{
    OpenBase();
    // The offset of 3 shows whether a record was taken: the field reads "3" if it was and the
    // default "0" if it was refused.
    const auto record = [](std::uint32_t version, std::int32_t color) {
        OVERLAYSETTING s;
        s.version = version;
        s.offsetX = 3;
        s.color = color;
        return qx::docview::EncodeOverlaySetting(s);
    };
    QByteArray otherSignature = record(2, 0x00FF00);
    otherSignature[0] = 'q';
    const struct {
        const char* what;
        QByteArray bytes;
        const char* offset;
        bool keep;
    } cases[] = {
        {"version 2 with a colour", record(2, 0x00FF00), "3", false},
        {"version 2 keeping colours", record(2, -1), "3", true},
        {"version 1", record(1, 0x00FF00), "3", true},
        {"another signature", otherSignature, "0", true},
        {"67 bytes", record(2, 0x00FF00).left(67), "0", true},
    };
    // A version 1 record gives its offset but not its colour, so 0x00FF00 is ignored there and the
    // overlay keeps its colours. Refused records leave the defaults, which also keep them.
    for (const auto& c : cases) {
        QFile::remove(overlay + QStringLiteral(".qco"));
        dir.Write(QStringLiteral("plan.plt.qco"), c.bytes);
        QString offset;
        bool keep = false, buttonEnabled = false;
        COLORREF shownColor = 0;
        AddOverlay([&](CAddOverlayFile& d) {
            QTest::keyClicks(Control<QLineEdit>(d, 1150), overlay);
            offset = Control<QLineEdit>(d, 1319)->text();
            keep = Control<QCheckBox>(d, 1460)->isChecked();
            auto* button = Control<qx::util::CColorButton>(d, 1241);
            buttonEnabled = button->isEnabled();
            shownColor = button->GetColor();
            QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
        });
        EXPECT_EQ(offset, c.offset) << c.what;
        EXPECT_EQ(keep, c.keep) << c.what;
        // The colour button is enabled exactly when "keep" is unchecked, so the colour it shows is
        // compared in that case alone.
        EXPECT_EQ(buttonEnabled, !c.keep) << c.what;
        if (!c.keep)
            EXPECT_EQ(shownColor, 0x00FF00u) << c.what;
    }

    // A FIFO of that name is never opened: the dialog does not block on it.
    QFile::remove(overlay + QStringLiteral(".qco"));
    // Opening a FIFO for reading waits until someone writes to it, so a dialog that opened it
    // would hang the test. The regular file is removed first because mkfifo fails on an existing
    // name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(overlay + QStringLiteral(".qco")).constData(), 0600), 0);
    QString offset;
    AddOverlay([&](CAddOverlayFile& d) {
        QTest::keyClicks(Control<QLineEdit>(d, 1150), overlay);
        offset = Control<QLineEdit>(d, 1319)->text();
        QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
    });
    EXPECT_EQ(offset, "0");
    // Every dialog in this test ended with Cancel, so none of them may have added an overlay.
    EXPECT_FALSE(doc.HasOverlays());
}

TEST_F(OverlayTest, MissingFileKeepsTheSettingsDisabledAndOkStillTries)
{
    OpenBase();
    bool anyEnabled = true;
    AddOverlay([&](CAddOverlayFile& d) {
        // The path is made up but no such file is written, so typing it must not unlock the
        // settings.
        QTest::keyClicks(Control<QLineEdit>(d, 1150), dir.File(QStringLiteral("gone.plt")));
        anyEnabled = false;
        for (int id : {1319, 1321, 1323})
            anyEnabled = anyEnabled || Control<QLineEdit>(d, id)->isEnabled();
        anyEnabled =
            anyEnabled || Control<QCheckBox>(d, 1327)->isEnabled() || Control<QPushButton>(d, 4)->isEnabled();
        // OK is not tied to the settings being enabled: it closes the dialog, and the failed load
        // leaves the document without overlays.
        QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
    });
    EXPECT_FALSE(anyEnabled);
    EXPECT_FALSE(doc.HasOverlays());
}

TEST_F(OverlayTest, SaveSettingsWritesNothingUnderNoSave)
{
    OpenBase();
    doc.GetAnnotate()->SetNoSave(TRUE);
    AddOverlay([&](CAddOverlayFile& d) {
        QTest::keyClicks(Control<QLineEdit>(d, 1150), overlay);
        // click() does nothing on a disabled button, so the test holds whether saving is greyed
        // out or refused by its handler.
        Control<QPushButton>(d, 4)->click();
        QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
    });
    EXPECT_FALSE(QFile::exists(overlay + QStringLiteral(".qco")));
}

TEST_F(OverlayTest, SettingsDialogListsTenSlotsAndEditsTheUsedOnes)
{
    OpenBase();
    // Overlays in slots 0 and 5.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(doc.AddOverlay(overlay), i);
    // Closing slots 1 to 4 leaves a gap. The overlay in slot 5 keeps its number instead of moving
    // down, which the rows below rely on.
    for (int slot = 1; slot < 5; ++slot)
        doc.CloseOverlay(slot);

    QStringList entries;
    bool freeEditable = true, usedEditable = false;
    QString freeName, usedName;
    qx::test::WhenShown<COverlaySettings>([&](COverlaySettings& d) {
        auto* list = Control<QListWidget>(d, 1152);
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        // True if the button or at least one of the three fields can be used, so a free slot
        // passes only with all four disabled.
        const auto editable = [&] {
            bool any = Control<QPushButton>(d, 1326)->isEnabled();
            for (int id : {1319, 1321, 1323})
                any = any || Control<QLineEdit>(d, id)->isEnabled();
            return any;
        };
        // Rows match slots counted from 0, so row 1 is the free slot shown as "File 2" and row 5
        // is the used one shown as "File 6".
        list->setCurrentRow(1);
        freeName = Control<QLineEdit>(d, 1139)->text();
        freeEditable = editable();
        list->setCurrentRow(5);
        usedName = Control<QLineEdit>(d, 1139)->text();
        usedEditable = editable();
        Retype(Control<QLineEdit>(d, 1323), QStringLiteral("2"));
        Retype(Control<QLineEdit>(d, 1319), QStringLiteral("50.8"));
        qx::test::ScreenshotDialog(&d, QStringLiteral("overlay-settings.png"));
        // Moving to another row must not lose what was typed for slot 5. Button 1326 then empties
        // slot 0, the row now selected.
        list->setCurrentRow(0);
        QTest::mouseClick(Control<QPushButton>(d, 1326), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
    });
    ASSERT_TRUE(view.OnCommand(32969));
    // Stops the test here on a wrong count, because front() and back() need a list that is not
    // empty.
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.front(), "File 1");
    EXPECT_EQ(entries.back(), "File 10");
    EXPECT_EQ(freeName, "Empty");
    EXPECT_FALSE(freeEditable);
    EXPECT_EQ(usedName, "plan.plt");
    EXPECT_TRUE(usedEditable);

    QString path;
    double x = 0, y = 0, scale = 0, reserved = 0;
    int color = 0;
    // 1 is the answer for a slot without an overlay: slot 0 was emptied in the dialog, while slot
    // 5 is still in use.
    EXPECT_EQ(doc.GetOverlay(0, path, x, y, scale, reserved, color), 1);
    ASSERT_EQ(doc.GetOverlay(5, path, x, y, scale, reserved, color), 0);
    // 50.8 mm / 25.4 = 2.0 inches; the scale has no unit and is stored as typed.
    EXPECT_DOUBLE_EQ(x, 2.0);
    EXPECT_EQ(scale, 2.0);

    // Removes the remaining overlay, after which both this command and the settings dialog's have
    // nothing to act on and must be disabled.
    ASSERT_TRUE(view.OnCommand(33085));
    EXPECT_FALSE(doc.HasOverlays());
    EXPECT_FALSE(view.QueryCommandState(32969).enabled);
    EXPECT_FALSE(view.QueryCommandState(33085).enabled);
}

TEST_F(OverlayTest, OriginalOffsetsPlaceTheOverlayByItsOwnCoordinates)
{
    // The base starts away from the origin, at 1016 and 2032 units, while the overlay starts at 0,
    // 0.
    Open(Plot(1016, 2032, 5080, 6096), QStringLiteral("shifted.plt"));
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    doc.GetPageBox(minX, minY, maxX, maxY);
    ASSERT_EQ(minX, 1016);
    ASSERT_EQ(minY, 2032);
    AddOverlay([&](CAddOverlayFile& d) {
        QTest::keyClicks(Control<QLineEdit>(d, 1150), overlay);
        QTest::mouseClick(Control<QCheckBox>(d, 1327), Qt::LeftButton);
        // With the box checked the offsets come from the drawings, so they can no longer be typed.
        EXPECT_FALSE(Control<QLineEdit>(d, 1319)->isEnabled());
        QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
    });
    QString path;
    double x = 0, y = 0, scale = 0, reserved = 0;
    int color = 0;
    ASSERT_EQ(doc.GetOverlay(0, path, x, y, scale, reserved, color), 0);
    // The two lower corners lie 1016 and 2032 units apart; at 1016 to the inch that is 1.0 and
    // 2.0.
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 2.0);
}

} // namespace
