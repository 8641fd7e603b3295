// The PDF Publisher wizard and the PDF Signature Settings dialog: their controls as the user finds
// them, the checks and enabling rules, what they hand back, and the publisher's conversion judged
// by poppler and qpdf, with the settings as they were after every way the command can end.
#include "app/Settings.h"
#include "docview/DocFixtures.h"
#include "docview/GetSignatureData.h"
#include "docview/PDFPublishPageOne.h"
#include "docview/PDFPublishPageThree.h"
#include "docview/PDFPublishPageTwo.h"
#include "docview/PDFPublishSheet.h"
#include "docview/PdfPublisherSupport.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "export/ExportTestSupport.h"
#include "platform/Process.h"
#include "support/DialogControls.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"
#include "support/TextTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

using qx::test::Control;
using qx::test::ComboTexts;

namespace {

// The tests compare the whole list of prompts with this text, so a change of wording or
// punctuation in the wizard's message fails them even when the check itself still works.
const QString kBadResolution = QStringLiteral("Enter an integer between 1 and 2400.");
const QString kCannotCreate =
    QStringLiteral("Can't create or overwrite file. File is probably opened by another application.");

// The texts come back in the order of the ids, because callers compare the list with a combo box
// entry by entry and a swapped pair has to fail.
QStringList UITexts(std::initializer_list<int> ids)
{
    QStringList texts;
    for (int id : ids)
        texts << theSettings.GetUIText(id);
    return texts;
}

// What a browse edit's file dialog was set up with when its button was pressed.
struct BrowseSeen {
    // Stays false when the button opens no dialog, which tells that case apart from a dialog whose
    // other values happen to equal the defaults here.
    bool ran = false;
    bool save = false;
    QString suffix;
    QStringList filters;
    QString title;
};

BrowseSeen PressBrowse(QWidget* edit)
{
    BrowseSeen seen;
    QXCFileDialog::SetModalRunner([&seen](QXCFileDialog& dialog) {
        seen.ran = true;
        seen.save = dialog.acceptMode() == QFileDialog::AcceptSave;
        seen.suffix = dialog.defaultSuffix();
        seen.filters = dialog.nameFilters();
        seen.title = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    if (auto* button = edit->findChild<QToolButton*>(QStringLiteral("browse")))
        button->click();
    else
        ADD_FAILURE() << "no browse button";
    // The runner writes into the local `seen`, so it has to be gone before this function returns.
    QXCFileDialog::SetModalRunner(nullptr);
    EXPECT_TRUE(seen.ran) << "the file dialog did not open";
    return seen;
}

// Does nothing unless QX_SCREENSHOT_DIR is set, so ordinary runs write no pictures. The result of
// save() is not checked, and a folder that can't be written to doesn't fail a test.
void SaveScreenshot(QWidget& window, const QString& name)
{
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        window.grab().save(QString::fromLocal8Bit(folder) + u'/' + name);
}

// Keeps one two-page drawing, its view and the recorders of prompts, help topics and opened files
// for each test. A test drives the wizard through Publish() and then compares the global settings
// with the values SetUp() gave them.
class PdfPublisher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ExpectSettingsAsBefore() repeats these numbers as literals, so a value changed here has
        // to change there too.
        theSettings.RasterDpi = 300;
        theSettings.RasterBitsPerPixel = 8;
        theSettings.PdfStandard = 1;
        theSettings.PdfTransparency = 0;
        // With 1 the proposed PDF goes into the drawing's own folder, which is why the tests look
        // for plan.pdf beside plan.plt.
        theSettings.SaveAsOpenFolder = 1;
        theSettings.MultiFile = 0;
        theSettings.PdfLargeFormat = 0;
        theSettings.PdfEncrypterPath = QStringLiteral(QX_BIN_DIR "/vaVEDOrizivava");
        qx::docview::SetHelpHandler([this](QWidget*, const QString& topic) { helps << topic; });
        qx::docview::SetDesktopOpener([this](const QUrl& url) { opened << url; });
        // A drawing that can't be opened is a fatal failure in SetUp(), so googletest skips the
        // test body instead of running it on an empty document.
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(QStringLiteral("plan.plt"), qx::test::HpglPages(2))));
        view.SetDocument(&doc);
    }
    // The handlers hold `this`, so they are taken out before the fixture is destroyed. The save
    // security and the encrypter path are reset by hand because the `restore` member doesn't list
    // them.
    void TearDown() override
    {
        CPDFPublishSheet::SetRunner(nullptr);
        CGetSignatureData::SetRunner(nullptr);
        qx::docview::SetHelpHandler(nullptr);
        qx::docview::SetDesktopOpener(nullptr);
        theSettings.ResetSaveSecurity();
        theSettings.PdfEncrypterPath.clear();
    }

    // Runs the command with the person in front of the wizard played by `act`; whether the wizard
    // was shown at all.
    bool Publish(std::function<int(CPDFPublishSheet&)> act)
    {
        bool shown = false;
        CPDFPublishSheet::SetRunner([&shown, &act](CPDFPublishSheet& sheet) {
            shown = true;
            return act(sheet);
        });
        // The command runs the wizard through the runner set above, and what `act` returns stands
        // for the dialog's result. If the command gives up before showing the wizard, `shown`
        // stays false and `act` is not called.
        view.OnPdfPublisher();
        return shown;
    }

    // The PDF standard is a parameter because the conversion test also starts from 0. The other
    // values are the ones from SetUp(), together with an empty password and all three permissions
    // granted.
    void ExpectSettingsAsBefore(int pdfStandard = 1)
    {
        EXPECT_EQ(theSettings.RasterDpi, 300);
        EXPECT_EQ(theSettings.RasterBitsPerPixel, 8);
        EXPECT_EQ(theSettings.PdfStandard, pdfStandard);
        EXPECT_EQ(theSettings.PdfTransparency, 0);
        EXPECT_TRUE(theSettings.SavePassword.isEmpty());
        EXPECT_EQ(theSettings.AllowPrinting, 1);
        EXPECT_EQ(theSettings.AllowModifications, 1);
        EXPECT_EQ(theSettings.AllowCopying, 1);
    }

    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::TextTable texts;
    qx::test::RecordingFrame frame;
    qx::test::RecordingPrompt prompt;
    // These addresses are taken when the fixture is constructed, before SetUp() writes its own
    // values. A setting that a test newly changes needs an entry here or a reset in TearDown(), or
    // it can leak into the next test.
    qx::test::SettingsRestore restore{&theSettings.RasterDpi,        &theSettings.RasterBitsPerPixel,
                                      &theSettings.PdfStandard,      &theSettings.PdfTransparency,
                                      &theSettings.SaveAsOpenFolder, &theSettings.MultiFile,
                                      &theSettings.PdfLargeFormat};
    QStringList helps;
    QList<QUrl> opened;
    // Members are destroyed in reverse order, so the view goes before the document it points to,
    // and both go before the temporary folder.
    CQuorvexDoc doc;
    CQuorvexView view;
};

// ---- the wizard's pages ---------------------------------------------------------------------------

TEST_F(PdfPublisher, PagesShowTheirButtonsCaptionsHeadingAndHelp)
{
    struct PageSeen {
        QString title;
        bool back, next, finish;
    };
    std::vector<PageSeen> pages;
    QString caption;
    EXPECT_TRUE(Publish([&](CPDFPublishSheet& sheet) {
        caption = sheet.windowTitle();
        // isVisible() is false for every button until the window itself is shown, so the checks of
        // Back, Next and Finish depend on this call.
        sheet.show();
        for (int page = 0; page < 3; ++page) {
            QApplication::processEvents();
            QWizardPage* shown = sheet.currentPage();
            pages.push_back({shown->title(), sheet.button(QWizard::BackButton)->isVisible(),
                             sheet.button(QWizard::NextButton)->isVisible(),
                             sheet.button(QWizard::FinishButton)->isVisible()});
            const QFont heading = Control<QLabel>(shown, "1357")->font();
            EXPECT_EQ(Control<QLabel>(shown, "1357")->text(), "PDF Publisher ");
            EXPECT_EQ(heading.pixelSize(), 17);
            EXPECT_EQ(heading.weight(), 800);
            EXPECT_EQ(heading.family(), theSettings.DialogFontName);
            // Each page presses Help once, so three equal topics are expected at the end: the
            // wizard has one help page for all its steps.
            sheet.button(QWizard::HelpButton)->click();
            SaveScreenshot(sheet, QStringLiteral("pdf-publisher-%1.png").arg(page + 1));
            // On the third page there is nowhere further to go, so the sheet stays on it and is
            // closed by the reject() after the loop.
            sheet.next();
        }
        sheet.reject();
        return sheet.result();
    }));
    EXPECT_EQ(caption, "Publish PDF");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].title, "PDF Publisher Format Options");
    EXPECT_EQ(pages[1].title, "PDF Publisher Security Options");
    EXPECT_EQ(pages[2].title, "PDF Publisher Output File");
    EXPECT_TRUE(!pages[0].back && pages[0].next && !pages[0].finish);
    EXPECT_TRUE(pages[1].back && pages[1].next && !pages[1].finish);
    EXPECT_TRUE(pages[2].back && !pages[2].next && pages[2].finish);
    EXPECT_EQ(helps, QStringList(3, QStringLiteral("pdfpublisher.htm")));
    // Walking through all pages without pressing Finish must not write the proposed file.
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("plan.pdf"))));
    ExpectSettingsAsBefore();
}

TEST_F(PdfPublisher, FormatOptionsStartFromTheSettingsAndNextTakesTheColours)
{
    // `bits` is the setting before the wizard opens, `selected` the entry the colours box then
    // shows, and `bitsAfterNext` what the page holds once Next has taken that entry.
    struct Case {
        int bits;
        int selected;
        int bitsAfterNext;
    };
    // The four entries stand for 1, 4, 8 and 24 bits. A setting of 32 has no entry of its own, so
    // the box falls back to entry 0 and Next turns it into 1.
    const Case cases[] = {{8, 2, 8}, {32, 0, 1}, {1, 0, 1}, {4, 1, 4}, {24, 3, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        theSettings.RasterBitsPerPixel = c.bits;
        // No case expects -1, so a wizard that was not shown can't pass as a correct value.
        int bitsAfterNext = -1;
        Publish([&](CPDFPublishSheet& sheet) {
            QWidget* page = sheet.m_pFormat;
            EXPECT_EQ(Control<QLineEdit>(page, "1184")->text(), "300");
            QComboBox* colors = Control<QComboBox>(page, "1454");
            EXPECT_EQ(ComboTexts(colors), UITexts({60, 61, 62, 64}));
            EXPECT_EQ(colors->currentIndex(), c.selected);
            EXPECT_TRUE(Control<QCheckBox>(page, "1471")->isChecked());
            EXPECT_FALSE(Control<QCheckBox>(page, "1472")->isChecked());
            EXPECT_TRUE(Control<QRadioButton>(page, "1462")->isChecked());
            // Qt reads a single & in a button's text as the mark of a shortcut key, so the doubled
            // one is what appears as one & on screen.
            EXPECT_EQ(Control<QRadioButton>(page, "1462")->text(), "Vector && Raster Data");
            sheet.next();
            EXPECT_EQ(sheet.currentId(), 1);
            // Read after next() and before reject(), since leaving the page is what moves the
            // choice from the box into the member.
            bitsAfterNext = sheet.m_pFormat->m_nBitsPerPixel;
            sheet.reject();
            return sheet.result();
        });
        EXPECT_EQ(bitsAfterNext, c.bitsAfterNext);
    }
    // The last case left the setting at 24, so it goes back to the fixture's 8 before the common
    // check.
    theSettings.RasterBitsPerPixel = 8;
    ExpectSettingsAsBefore();
}

TEST_F(PdfPublisher, RasterChoiceEnablesResolutionAndColoursAndVectorTransparency)
{
    Publish([&](CPDFPublishSheet& sheet) {
        QWidget* page = sheet.m_pFormat;
        // The controls that follow the raster choice. The transparency box 1472 runs the other way
        // and is enabled for vector output.
        const char* const rasterControls[] = {"1184", "1454", "1474", "1380"};
        const auto expect = [&](bool raster) {
            for (const char* id : rasterControls)
                EXPECT_EQ(Control<QWidget>(page, id)->isEnabled(), raster) << id;
            EXPECT_EQ(Control<QWidget>(page, "1472")->isEnabled(), !raster);
        };
        // Checked before any click, so the initial state has to match the vector choice and not
        // just the state after a change.
        expect(false);
        Control<QRadioButton>(page, "1461")->click();
        expect(true);
        Control<QRadioButton>(page, "1462")->click();
        expect(false);
        sheet.reject();
        return sheet.result();
    });
}

TEST_F(PdfPublisher, ResolutionOutsideItsBoundsKeepsTheFirstPage)
{
    struct Case {
        const char* text;
        bool passes;
    };
    // Both ends of the range are tried with their outer neighbours: 0 and 2401 are refused, 1 and
    // 2400 pass. Text that is no number and an empty field are refused with the same message.
    const Case cases[] = {{"0", false}, {"2401", false}, {"abc", false},
                          {"", false},  {"1", true},     {"2400", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The recorder belongs to the fixture and collects across cases, so without this the
        // message of a refused case would still be there in the next one.
        prompt.texts.clear();
        int page = -1;
        int dpi = 0;
        Publish([&](CPDFPublishSheet& sheet) {
            // The resolution is enabled for raster output, so the choice is made before the text
            // is typed, as a user would have to.
            Control<QRadioButton>(sheet.m_pFormat, "1461")->click();
            Control<QLineEdit>(sheet.m_pFormat, "1184")->setText(QLatin1String(c.text));
            sheet.next();
            page = sheet.currentId();
            dpi = sheet.m_pFormat->m_nDpi;
            sheet.reject();
            return sheet.result();
        });
        EXPECT_EQ(page, c.passes ? 1 : 0);
        EXPECT_EQ(prompt.texts, c.passes ? QStringList() : QStringList{kBadResolution});
        // A refused entry must not reach the page's member. For "2401" the page index stays 0 and
        // the member keeps 300 from the settings, while "2400" gives page 1 and 2400.
        EXPECT_EQ(dpi, c.passes ? QString::fromLatin1(c.text).toInt() : 300);
    }
    ExpectSettingsAsBefore();
}

TEST_F(PdfPublisher, SecurityAndOutputPagesStartAsTheUserExpects)
{
    Publish([&](CPDFPublishSheet& sheet) {
        sheet.next();
        QWidget* security = sheet.m_pSecurity;
        for (const char* id : {"1331", "1302", "1301"})
            EXPECT_TRUE(Control<QCheckBox>(security, id)->isChecked()) << id;
        QLineEdit* password = Control<QLineEdit>(security, "1150");
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        sheet.next();
        QWidget* output = sheet.m_pOutput;
        QLineEdit* file = Control<QLineEdit>(output, "1139");
        EXPECT_EQ(file->text(), dir.File(QStringLiteral("plan.pdf")));
        const BrowseSeen seen = PressBrowse(file);
        EXPECT_TRUE(seen.save);
        // The dialog gets no default suffix here, unlike the output browse of the signature
        // dialog, which is expected to use "pdf".
        EXPECT_TRUE(seen.suffix.isEmpty());
        EXPECT_EQ(seen.filters, QXCFileDialog::FilterEntries(theSettings.GetUIText(23)));
        EXPECT_FALSE(Control<QCheckBox>(output, "1460")->isChecked());
        // Going back and forth keeps what was typed on the later pages.
        file->setText(QStringLiteral("/elsewhere/x.pdf"));
        // The path is output, security, format, then forward again to output. QWizard prepares a
        // page again each time next() enters it, so a page that refills its controls at that point
        // would lose the edits made here.
        sheet.back();
        Control<QCheckBox>(security, "1302")->setChecked(false);
        sheet.back();
        sheet.next();
        EXPECT_FALSE(Control<QCheckBox>(security, "1302")->isChecked());
        sheet.next();
        EXPECT_EQ(file->text(), "/elsewhere/x.pdf");
        sheet.reject();
        return sheet.result();
    });
}

// The proposal depends on its three arguments alone, so this test needs no fixture, document or
// real folder.
TEST(PdfPublisherName, ReplacesTheExtensionOfTheFileNameOnly)
{
    struct Case {
        int openFolder;
        const char* document;
        const char* proposed;
    };
    // With 1 the document's folder is kept, with 0 the name moves to "/out". A dot in a folder
    // name is no extension, so "/d.v2/plan" gains ".pdf", and "plan.v2.plt" loses just its last
    // part.
    const Case cases[] = {
        {1, "/d/plan.plt", "/d/plan.pdf"},   {1, "/d/plan", "/d/plan.pdf"},
        {1, "/d.v2/plan", "/d.v2/plan.pdf"}, {1, "/d/plan.v2.plt", "/d/plan.v2.pdf"},
        {0, "/d/plan.plt", "/out/plan.pdf"}, {0, "/d.v2/plan", "/out/plan.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            qx::docview::ProposedPdfPath(QLatin1String(c.document), c.openFolder, QStringLiteral("/out")),
            QLatin1String(c.proposed))
            << c.document << " " << c.openFolder;
    // No export yet: beside the drawing, never a bare name that lands in the working folder.
    EXPECT_EQ(qx::docview::ProposedPdfPath(QStringLiteral("/d/plan.plt"), 0, QString()), "/d/plan.pdf");
}

// ---- Finish: the conversion ---------------------------------------------------------------------

int ImageCount(const QString& pdf, QStringList& ppi)
{
    const QStringList lines = QString::fromUtf8(qx::test::RunTool("pdfimages", {"-list", pdf})).split(u'\n');
    int count = 0;
    // Two heading lines, then one line per image; x-ppi is the 13th column.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList columns = lines[i].split(u' ', Qt::SkipEmptyParts);
        // Drops the empty string that split() leaves after the final line break, and keeps the
        // access to column 12 within bounds.
        if (columns.size() < 14)
            continue;
        ++count;
        ppi << columns[12];
    }
    return count;
}

TEST_F(PdfPublisher, FinishConvertsWithTheChoicesOfThisRunOnly)
{
    // Without the outside tools the written file can't be judged, so the test is skipped and not
    // failed.
    if (!qx::test::HaveTools({"pdfinfo", "pdfimages", "qpdf"}))
        GTEST_SKIP() << "poppler-utils and qpdf are needed";
    struct Case {
        const char* name;
        int pdfStandard; // the setting before the run
        bool raster;
        const char* dpi;
        int colors; // entry of the colours box
        bool pdfA;
        const char* password;
        bool modify, copy;
        bool openAfter;
        // What the file shows.
        int images;
        bool claimsPdfA;
        bool warned;
    };
    // Two raster pages give two images, vector output none. The "pdfa" row starts from standard 0
    // and still claims PDF/A, so the wizard's tick decides and not the setting. When PDF/A and a
    // password are both chosen, the password wins: the file makes no PDF/A claim and one warning
    // appears.
    const Case cases[] = {
        {"vector", 1, false, "300", 2, true, "", true, true, true, 0, true, false},
        {"raster", 1, true, "150", 2, false, "", true, true, false, 2, false, false},
        {"pdfa", 0, false, "300", 2, true, "", true, true, false, 0, true, false},
        {"printing only", 0, false, "300", 2, false, "pw", false, false, false, 0, false, false},
        {"pdfa and password", 1, false, "300", 2, true, "pw", true, true, true, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theSettings.PdfStandard = c.pdfStandard;
        prompt.texts.clear();
        opened.clear();
        const QString out = dir.File(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        EXPECT_TRUE(Publish([&](CPDFPublishSheet& sheet) {
            QWidget* format = sheet.m_pFormat;
            if (c.raster)
                Control<QRadioButton>(format, "1461")->click();
            Control<QLineEdit>(format, "1184")->setText(QLatin1String(c.dpi));
            // Entry 2 is the 8-bit one, the same as the starting setting.
            Control<QComboBox>(format, "1454")->setCurrentIndex(c.colors);
            Control<QCheckBox>(format, "1471")->setChecked(c.pdfA);
            sheet.next();
            Control<QLineEdit>(sheet.m_pSecurity, "1150")->setText(QLatin1String(c.password));
            // The printing box 1331 is left ticked in every row, which is why the check of a
            // locked file expects printing to be allowed whatever the row says.
            Control<QCheckBox>(sheet.m_pSecurity, "1302")->setChecked(c.modify);
            Control<QCheckBox>(sheet.m_pSecurity, "1301")->setChecked(c.copy);
            sheet.next();
            Control<QLineEdit>(sheet.m_pOutput, "1139")->setText(out);
            Control<QCheckBox>(sheet.m_pOutput, "1460")->setChecked(c.openAfter);
            sheet.button(QWizard::FinishButton)->click();
            return sheet.result();
        }));
        ASSERT_TRUE(QFile::exists(out));
        const bool locked = *c.password != 0;
        QString readable = out;
        if (locked) {
            // qpdf reports the permissions as text. Each comparison is two-way: for "printing
            // only" the "not allowed" line must be there, for "pdfa and password" it must be
            // absent.
            const QString show = QString::fromUtf8(qx::test::RunTool(
                "qpdf", {"--show-encryption", QStringLiteral("--password=") + c.password, out}));
            EXPECT_TRUE(show.contains("print high resolution: allowed")) << show.toStdString();
            EXPECT_EQ(show.contains("modify other: not allowed"), !c.modify) << show.toStdString();
            EXPECT_EQ(show.contains("extract for any purpose: not allowed"), !c.copy) << show.toStdString();
            // Run without the password, qpdf has to fail. This shows that the password is needed
            // to open the file and not just to change its permissions.
            EXPECT_NE(qx::RunProgram("qpdf", {"--check", out}).exitCode, 0) << "opens without the password";
            readable = dir.File(QStringLiteral("open.pdf"));
            // The tools and the byte search below don't know the password, so they work on a
            // decrypted copy.
            qx::test::RunTool("qpdf",
                              {QStringLiteral("--password=") + c.password, "--decrypt", out, readable});
        }
        EXPECT_EQ(qx::test::PdfInfo(readable).value("Pages"), "2");
        QStringList ppi;
        EXPECT_EQ(ImageCount(readable, ppi), c.images);
        if (c.raster) {
            // Both pages must come out at the resolution typed in the wizard, 150, although the
            // setting says 300.
            EXPECT_EQ(ppi, QStringList(2, QLatin1String(c.dpi)));
        }
        // A PDF/A file declares itself through this property in its XMP metadata, which the search
        // finds as plain bytes in the file.
        EXPECT_EQ(qx::test::FileContents(readable).contains("pdfaid:part"), c.claimsPdfA);
        EXPECT_EQ(prompt.texts.size(), c.warned ? 1 : 0) << prompt.texts.join(u'\n').toStdString();
        EXPECT_EQ(opened, c.openAfter ? QList<QUrl>{QUrl::fromLocalFile(out)} : QList<QUrl>{});
        // Runs after each case with that row's own standard, so a choice carried over from one run
        // is caught before the next one starts.
        ExpectSettingsAsBefore(c.pdfStandard);
    }
}

TEST_F(PdfPublisher, CancelAndAFailedConversionLeaveNoChoiceBehind)
{
    struct Case {
        const char* name;
        bool finish;
        const char* output;
        QStringList messages;
    };
    // Cancel ends without a message. In the other row the folder "missing" was not created, so
    // Finish gets as far as writing, fails and reports it.
    const Case cases[] = {
        {"cancel", false, "plan.pdf", {}},
        {"missing folder", true, "missing/plan.pdf", {kCannotCreate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.texts.clear();
        opened.clear();
        // Protection left from elsewhere goes too.
        theSettings.SavePassword = QStringLiteral("old");
        // Neither leftover equals what ExpectSettingsAsBefore() wants, an empty password and
        // copying allowed. The test therefore passes when the command clears the protection, not
        // when it puts the earlier values back.
        theSettings.AllowCopying = 0;
        const QString out = dir.File(QLatin1String(c.output));
        Publish([&](CPDFPublishSheet& sheet) {
            Control<QRadioButton>(sheet.m_pFormat, "1461")->click();
            Control<QLineEdit>(sheet.m_pFormat, "1184")->setText(QStringLiteral("96"));
            Control<QCheckBox>(sheet.m_pFormat, "1471")->setChecked(false);
            sheet.next();
            Control<QLineEdit>(sheet.m_pSecurity, "1150")->setText(QStringLiteral("pw"));
            // Unticked so that a permission left behind by the wizard would show up as
            // AllowPrinting 0 in the settings check.
            Control<QCheckBox>(sheet.m_pSecurity, "1331")->setChecked(false);
            sheet.next();
            Control<QLineEdit>(sheet.m_pOutput, "1139")->setText(out);
            // Ticked in both rows, so the empty `opened` list shows that a file is opened after a
            // successful conversion and not merely because the box was set.
            Control<QCheckBox>(sheet.m_pOutput, "1460")->setChecked(true);
            sheet.button(c.finish ? QWizard::FinishButton : QWizard::CancelButton)->click();
            return sheet.result();
        });
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_EQ(prompt.texts, c.messages);
        EXPECT_TRUE(opened.isEmpty());
        ExpectSettingsAsBefore();
    }
}

TEST_F(PdfPublisher, NoWizardWhereNothingMayBeSavedOrNobodyIsThere)
{
    EXPECT_TRUE(view.OnUpdatePdfPublisher());
    frame.unattended = true;
    EXPECT_FALSE(Publish([](CPDFPublishSheet& sheet) { return int(sheet.result()); }));
    // Put back first, so the refusal below can come from the no-save mark alone.
    frame.unattended = false;
    doc.GetAnnotate()->SetNoSave(TRUE);
    // The mark is checked twice: the command's enabled state turns off, and the command itself
    // refuses when it is called anyway.
    EXPECT_FALSE(view.OnUpdatePdfPublisher());
    EXPECT_FALSE(Publish([](CPDFPublishSheet& sheet) { return int(sheet.result()); }));
}

// ---- the signature settings -----------------------------------------------------------------------

class SignatureData : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The runner and the help handler refer to locals of the test, so neither may stay
        // installed after it.
        CGetSignatureData::SetRunner(nullptr);
        qx::docview::SetHelpHandler(nullptr);
    }
    // Plays the user in the dialog through `act` and returns what DoModal() gives back. `act` has
    // to end the dialog with a button or reject(), since the dialog's result at that moment is the
    // answer.
    int Run(CGetSignatureData& dialog, std::function<void(CGetSignatureData&)> act)
    {
        CGetSignatureData::SetRunner([&act](CGetSignatureData& d) {
            act(d);
            return d.result();
        });
        return dialog.DoModal();
    }
    qx::test::TextTable texts;
};

TEST_F(SignatureData, OpensWithTheCertificateFileChosenWithoutAStoreAndTheBrowsesSetUp)
{
    CGetSignatureData dialog;
    QStringList helps;
    qx::docview::SetHelpHandler([&helps](QWidget*, const QString& topic) { helps << topic; });
    Run(dialog, [&](CGetSignatureData& d) {
        EXPECT_EQ(d.windowTitle(), "PDF Signature Settings");
        // This system has no certificate store: the file is asked for, and the dialog says so.
        ASSERT_FALSE(CGetSignatureData::HasCertificateStore());
        QCheckBox* store = Control<QCheckBox>(&d, "1461");
        EXPECT_FALSE(store->isChecked());
        EXPECT_TRUE(Control<QLabel>(&d, "storeHint")->text().contains(QStringLiteral("certificate file")));
        EXPECT_TRUE(Control<QWidget>(&d, "1465")->isEnabled());
        EXPECT_TRUE(Control<QWidget>(&d, "1463")->isEnabled());
        EXPECT_EQ(Control<QLineEdit>(&d, "1463")->echoMode(), QLineEdit::Password);
        QComboBox* placement = Control<QComboBox>(&d, "1149");
        EXPECT_EQ(ComboTexts(placement), UITexts({29, 30, 31, 32, 33, 34}));
        // Index 3 is the fourth placement, the one with text 32.
        EXPECT_EQ(placement->currentIndex(), 3);

        // Ticking the store turns off the certificate file and its password, as neither is used
        // then. The second click shows that the rule works in both directions.
        store->click();
        EXPECT_FALSE(Control<QWidget>(&d, "1465")->isEnabled());
        EXPECT_FALSE(Control<QWidget>(&d, "1463")->isEnabled());
        store->click();
        EXPECT_TRUE(Control<QWidget>(&d, "1465")->isEnabled());
        EXPECT_TRUE(Control<QWidget>(&d, "1463")->isEnabled());
        // The certificate's browse works once the store is not used.
        struct Browse {
            const char* id;
            bool save;
            const char* suffix;
            int filter;
            int title;
        };
        // The signed PDF is the one file written, so it alone uses a save dialog and a default
        // suffix. The last two numbers are the text ids of the filter and the title.
        const Browse browses[] = {
            {"1464", true, "pdf", 23, 24}, {"1465", false, "", 25, 26}, {"1466", false, "", 27, 28}};
        for (const Browse& b : browses) {
            const BrowseSeen seen = PressBrowse(Control<QWidget>(&d, b.id));
            EXPECT_EQ(seen.save, b.save) << b.id;
            EXPECT_EQ(seen.suffix, QLatin1String(b.suffix)) << b.id;
            EXPECT_EQ(seen.filters, QXCFileDialog::FilterEntries(theSettings.GetUIText(b.filter))) << b.id;
            EXPECT_EQ(seen.title, theSettings.GetUIText(b.title)) << b.id;
        }

        store->click();
        EXPECT_FALSE(Control<QWidget>(&d, "1465")->isEnabled());

        d.show();
        d.activateWindow();
        // The key press should reach an active window, so the test waits for activation first. A
        // timeout is reported as a failure but doesn't stop the test.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(&d, Qt::Key_F1);
        SaveScreenshot(d, QStringLiteral("pdf-signature.png"));
        d.reject();
    });
    EXPECT_EQ(helps, QStringList{QStringLiteral("pdfsignature.htm")});
}

TEST_F(SignatureData, OkHandsBackEveryValueAndCancelNothing)
{
    // Gives each field a different value, so two fields swapped on the way out would be noticed,
    // and picks placement 1 because 3 is already the default.
    const auto fill = [](CGetSignatureData& d) {
        const std::pair<const char*, const char*> values[] = {
            {"1464", "/out/signed.pdf"}, {"1465", "/certs/me.p12"}, {"1463", "secret"},
            {"1150", "Approved"},        {"1144", "Plant 2"},       {"1151", "me@example.org"},
            {"1466", "/img/stamp.png"}};
        for (const auto& [id, text] : values)
            Control<QLineEdit>(&d, id)->setText(QLatin1String(text));
        Control<QComboBox>(&d, "1149")->setCurrentIndex(1);
    };

    CGetSignatureData ok;
    EXPECT_EQ(Run(ok,
                  [&](CGetSignatureData& d) {
                      fill(d);
                      // The buttons are found by their ids: "1" ends the dialog as Accepted, "2"
                      // as Rejected.
                      Control<QAbstractButton>(&d, "1")->click();
                  }),
              QDialog::Accepted);
    EXPECT_EQ(ok.m_strOutput, "/out/signed.pdf");
    EXPECT_EQ(ok.m_strCertificate, "/certs/me.p12");
    EXPECT_EQ(ok.m_strPassword, "secret");
    EXPECT_EQ(ok.m_strReason, "Approved");
    EXPECT_EQ(ok.m_strLocation, "Plant 2");
    EXPECT_EQ(ok.m_strContact, "me@example.org");
    EXPECT_EQ(ok.m_strImage, "/img/stamp.png");
    EXPECT_EQ(ok.m_nPlacement, 1);
    // The store box was not touched, and it starts unticked on a system without a certificate
    // store.
    EXPECT_EQ(ok.m_bFromStorage, 0);

    CGetSignatureData none;
    EXPECT_EQ(Run(none,
                  [](CGetSignatureData& d) {
                      // With nothing selected, OK still closes the dialog and hands back -1. An
                      // empty output name doesn't hold it back either.
                      Control<QComboBox>(&d, "1149")->setCurrentIndex(-1);
                      Control<QAbstractButton>(&d, "1")->click();
                  }),
              QDialog::Accepted);
    EXPECT_EQ(none.m_nPlacement, -1);
    EXPECT_EQ(none.m_bFromStorage, 0);
    EXPECT_TRUE(none.m_strOutput.isEmpty());

    CGetSignatureData cancel;
    EXPECT_EQ(Run(cancel,
                  [&](CGetSignatureData& d) {
                      fill(d);
                      Control<QAbstractButton>(&d, "2")->click();
                  }),
              QDialog::Rejected);
    for (const QString* text :
         {&cancel.m_strOutput, &cancel.m_strCertificate, &cancel.m_strPassword, &cancel.m_strReason,
          &cancel.m_strLocation, &cancel.m_strContact, &cancel.m_strImage})
        EXPECT_TRUE(text->isEmpty());
    // The box stood at 1 when Cancel was pressed, so -1 here means that the choice was not copied
    // out.
    EXPECT_EQ(cancel.m_nPlacement, -1);
}

} // namespace

TEST_F(PdfPublisher, APdfDocumentIsNeverItsOwnOutputAndNoFileIsReplacedUnasked)
{
    // A PDF drawing open in the window, and another file the user has.
    const QString drawing = dir.File(QStringLiteral("drawing.pdf"));
    // The plot from the fixture is converted first, so the input of the second view is a real PDF
    // in the same folder as its proposed output.
    ASSERT_TRUE(doc.ConvertTo(drawing, CSettings::GetExportFormatFromName(QStringLiteral("PDF")), nullptr,
                              0.0, nullptr));
    CQuorvexDoc pdf;
    ASSERT_TRUE(pdf.OnOpenDocument(drawing));
    CQuorvexView pdfView;
    pdfView.SetDocument(&pdf);
    // Kept for a byte-by-byte comparison at the end, which would catch a rewrite even if the
    // result were still a valid PDF.
    const QByteArray drawingBytes = qx::test::FileContents(drawing);
    // The content is deliberately no PDF, so pdfinfo finding pages in this file later proves that
    // it was replaced.
    const QString existing = dir.Write(QStringLiteral("existing.pdf"), "kept until the user says replace");

    // Refused, then asked about the existing file: No keeps the wizard, Yes writes.
    qx::test::RecordingPrompt answers({qx::PromptAnswer::Ok, qx::PromptAnswer::No, qx::PromptAnswer::Yes});
    QString proposed;
    QStringList shownAfterFinish;
    bool shown = false;
    CPDFPublishSheet::SetRunner([&](CPDFPublishSheet& sheet) {
        shown = true;
        sheet.next();
        sheet.next();
        auto* output = Control<QLineEdit>(sheet.m_pOutput, "1139");
        proposed = output->text();
        // Finish is pressed three times in one wizard and uses up the answers in order: Ok to the
        // refusal of the drawing, No to replacing the other file, then Yes to the same question.
        for (const QString& name : {drawing, existing, existing}) {
            output->setText(name);
            sheet.button(QWizard::FinishButton)->click();
            // The result becomes Accepted when Finish goes through, so "open" means that the
            // wizard is still waiting for another name.
            shownAfterFinish << (sheet.result() == QDialog::Accepted ? "done" : "open");
            // Size 2 is the moment after the No. The content has to be checked here, because the
            // next round replaces the file.
            if (name == existing && shownAfterFinish.size() == 2)
                EXPECT_EQ(qx::test::FileContents(existing), "kept until the user says replace");
        }
        return sheet.result();
    });
    pdfView.OnPdfPublisher();
    ASSERT_TRUE(shown);
    // The usual proposal would be drawing.pdf, which is the open document itself, so the name gets
    // "_1".
    EXPECT_EQ(proposed, dir.File(QStringLiteral("drawing_1.pdf")))
        << "the drawing is not proposed as its own output";
    EXPECT_EQ(shownAfterFinish, (QStringList{"open", "open", "done"}));
    // One prompt for each press of Finish and none after the successful write. The count is fatal
    // because the lines below index into the list.
    ASSERT_EQ(answers.texts.size(), 3);
    EXPECT_TRUE(answers.texts[0].contains(drawing + QStringLiteral(" is the same file as the input")))
        << answers.texts[0].toStdString();
    EXPECT_TRUE(answers.texts[1].contains(existing + QStringLiteral(" already exists")));
    EXPECT_EQ(qx::test::FileContents(drawing), drawingBytes);
    EXPECT_FALSE(qx::test::PdfInfo(existing).value("Pages").isEmpty()) << "replaced by the published PDF";
    // The view lets go of the document while both still exist, before the locals are destroyed.
    pdfView.SetDocument(nullptr);
}
