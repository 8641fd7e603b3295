/*
 * Checks how the global markup defaults travel to and from the profile. The tests fill the global
 * or write raw profile values, call SaveMarkupSettings or LoadMarkupSettings, and compare the
 * fields or the stored bytes. Because the global and the profile are shared state, the fixture
 * resets the first and sets up a temporary store for the second around each test. Loading into a
 * freshly reset global is what proves that a value came from the profile.
 */
#include "app/Settings.h"
#include "markup/MarkupDefaults.h"
#include "platform/ProfileStore.h"
#include "support/TempProfile.h"
#include "support/ScopedSetting.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Every test starts from an empty profile and the start values of the defaults.
class MarkupDefaultsTest : public ::testing::Test {
protected:
    // Members are built before this body and destroyed after the destructor's body, so both resets
    // run while the temporary profile exists. The second one keeps changed defaults from reaching
    // later tests in the same process.
    MarkupDefaultsTest() { theMarkupDefaults = MARKUPDEFAULTS(); }
    ~MarkupDefaultsTest() override { theMarkupDefaults = MARKUPDEFAULTS(); }

    qx::ProfileStore& P() { return qx::Profile(); }

    qx::test::TempProfile profile;
    // Guards the global unit setting, which the first test changes and leaves at 0.
    qx::test::ScopedSetting<int> metric{theSettings.Metric};
};

} // namespace

TEST_F(MarkupDefaultsTest, EmptyProfileGivesThePresets)
{
    for (int metric : {1, 0}) {
        theSettings.Metric = metric;
        // A value other than the preset shows that Load sets Decimals itself. Likewise the second
        // pass starts with the unit 0 left by the first and must end with 5.
        theMarkupDefaults.Decimals = 7;
        ASSERT_EQ(LoadMarkupSettings(), 1);
        const MARKUPDEFAULTS& d = theMarkupDefaults;
        EXPECT_EQ(d.MeasureUnit, metric ? 0 : 5);
        EXPECT_EQ(d.Decimals, 2);
        EXPECT_EQ(d.tf.FaceName(), "Arial");
        EXPECT_EQ(d.tf.lfHeight, -20);
        EXPECT_EQ(d.mf.FaceName(), "Arial");
        EXPECT_EQ(d.mf.lfHeight, -15);
        EXPECT_EQ(d.Color, 255u);
        EXPECT_EQ(d.PathColor, 0x5BADFFu);
        EXPECT_EQ(d.Extension, "qxm");
        EXPECT_EQ(d.saveformat, 10);
        EXPECT_EQ(d.DimExt, 50.0);
        EXPECT_EQ(d.DimTextOffset, 0.0);
    }
}

TEST_F(MarkupDefaultsTest, SaveWritesTheNamedValuesAndLoadReadsThemBack)
{
    MARKUPDEFAULTS& d = theMarkupDefaults;
    d.Color = 0x00C08040;
    d.FillColor = 0xFFFFFFFF; // every bit of the DWORD survives
    d.LineWidth = 80;
    d.MeasureTextHeight = 321;
    d.HQ = 1;
    // The sum is 0.30000000000000004 as a double, so rounding to a few decimals on the way would
    // break the exact comparison after loading.
    d.ArrowSizeD = 0.1 + 0.2; // not exact in decimal text
    d.DimOffset = -12.5;
    d.Extension = QString(300, 'e'); // paths are not cut
    d.InsertDir = QStringLiteral("/home/ann/Bilder mit Ümlaut");
    d.DefaultFile = QStringLiteral("/srv/markup/default.qxm");
    d.MeasureUnit = 7;
    d.saveformat = 9;
    d.tf.lfHeight = -33;
    d.tf.lfWeight = 700;
    d.tf.SetFaceName(QStringLiteral("Courier New"));
    // Decimals has no name in the list below: the 5 is not stored, and loading gives the preset 2
    // again.
    d.Decimals = 5;
    ASSERT_EQ(SaveMarkupSettings(), 1);

    const QStringList names = P().ValueNames(kMarkupSection);
    const char* expected[] = {"Color",
                              "FillColor",
                              "LineWidth",
                              "LineStyle",
                              "FillType",
                              "Transp",
                              "Ortho",
                              "ArrowType",
                              "ArrowSizeD",
                              "EraserSize",
                              "TextHeight",
                              "Aspect",
                              "MeasureTextHeight",
                              "HQ",
                              "Extension",
                              "InsertDir",
                              "Type",
                              "DefaultFile",
                              "DimExt",
                              "DimOffset",
                              "TerminatorSize",
                              "TerminatorType",
                              "MeasureUnit",
                              "PathWidth",
                              "PathColor",
                              "PathTolerance",
                              "PathCombine",
                              "PathDefaults",
                              "saveformat",
                              "tf",
                              "mf"};
    QStringList want;
    for (const char* n : expected)
        want << QString::fromLatin1(n);
    // Compared as sets, so order does not matter, but a missing name fails as well as an
    // additional one.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>(want.begin(), want.end()));
    QByteArray bytes;
    ASSERT_TRUE(P().GetProfileBinary(kMarkupSection, "ArrowSizeD", bytes));
    EXPECT_EQ(bytes.size(), 8);
    ASSERT_TRUE(P().GetProfileBinary(kMarkupSection, "tf", bytes));
    // Five 32-bit fields, eight single bytes and 32 UTF-16 units for the face name: 20 + 8 + 64 =
    // 92.
    EXPECT_EQ(bytes.size(), 92);

    // This must be a copy. d refers to the global itself, so the reset and the load below change d
    // as well.
    const MARKUPDEFAULTS written = d;
    theMarkupDefaults = MARKUPDEFAULTS();
    LoadMarkupSettings();
    EXPECT_EQ(d.Color, written.Color);
    EXPECT_EQ(d.FillColor, written.FillColor);
    EXPECT_EQ(d.LineWidth, 80);
    EXPECT_EQ(d.MeasureTextHeight, 321);
    EXPECT_EQ(d.HQ, 1);
    EXPECT_EQ(d.ArrowSizeD, written.ArrowSizeD);
    EXPECT_EQ(d.DimOffset, -12.5);
    EXPECT_EQ(d.Extension, written.Extension);
    EXPECT_EQ(d.InsertDir, written.InsertDir);
    EXPECT_EQ(d.DefaultFile, written.DefaultFile);
    EXPECT_EQ(d.MeasureUnit, 7);
    EXPECT_EQ(d.saveformat, 9);
    EXPECT_EQ(d.tf, written.tf);
    EXPECT_EQ(d.Decimals, 2);
}

TEST_F(MarkupDefaultsTest, OddStoredValuesLeaveOrCutTheField)
{
    // A 4-byte double is not a double: the value stays.
    P().WriteProfileBinary(kMarkupSection, "DimExt", QByteArray(4, '\x01'));
    // A font longer than the record gives its first 92 bytes; a shorter one only its part.
    LOGFONTW big;
    big.lfHeight = -99;
    big.SetFaceName(QStringLiteral("Liberation Sans"));
    // 92 bytes of font and 40 of filler make 132; the filler must not reach any field.
    P().WriteProfileBinary(kMarkupSection, "tf", big.ToBytes() + QByteArray(40, '\x7F'));
    QByteArray height(4, '\0');
    // The height is the first field of the font record, so 4 bytes replace just that and the
    // preset face name stays. The explicit byte order makes the stored bytes the same on every
    // host.
    qToLittleEndian<qint32>(-44, height.data());
    P().WriteProfileBinary(kMarkupSection, "mf", height);
    LoadMarkupSettings();
    EXPECT_EQ(theMarkupDefaults.DimExt, 50.0);
    EXPECT_EQ(theMarkupDefaults.tf, big);
    EXPECT_EQ(theMarkupDefaults.mf.lfHeight, -44);
    EXPECT_EQ(theMarkupDefaults.mf.FaceName(), "Arial");
}

TEST_F(MarkupDefaultsTest, ScrambleMasksComeFromTheProfileWhenSetAndAreNeverWritten)
{
    P().WriteProfileInt(kMarkupSection, "StringMaskW", 0x1234);
    P().WriteProfileInt(kMarkupSection, "PasswordMaskA", 0x3C);
    LoadMarkupSettings();
    EXPECT_EQ(theMarkupDefaults.StringMaskW, 0x1234);
    EXPECT_EQ(theMarkupDefaults.PasswordMaskA, 0x3C);
    // No value was stored for this mask, so it keeps its start value.
    EXPECT_EQ(theMarkupDefaults.StringMaskA, MARKUPDEFAULTS().StringMaskA);
    EXPECT_EQ(MARKUPDEFAULTS().PasswordMaskA, 0xA7);
    // The loaded masks are still in the global at this point. With the profile entries removed
    // first, any entry found after saving must have been written by SaveMarkupSettings.
    P().DeleteValue(kMarkupSection, "StringMaskW");
    P().DeleteValue(kMarkupSection, "PasswordMaskA");
    SaveMarkupSettings();
    EXPECT_FALSE(P().HasValue(kMarkupSection, "StringMaskW"));
    EXPECT_FALSE(P().HasValue(kMarkupSection, "PasswordMask"));
    EXPECT_FALSE(P().HasValue(kMarkupSection, "PasswordMaskA"));
}
