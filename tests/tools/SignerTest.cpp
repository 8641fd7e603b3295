// The PDF signer run as the program starts it: a signed copy that poppler validates and qpdf
// finds sound, the texts and the box where they were asked for, and every refusal with its exit
// status, its one-line reason and no output.
#include "export/ExportTestSupport.h"
#include "platform/Process.h"
#include "readers/FileLoad.h"
#include "support/OutsideTools.h"
#include "support/TempFolder.h"
#include "support/TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kSigner = QStringLiteral(QX_BIN_DIR "/viVIVOriv");
const QString kPassword = QStringLiteral("s3cret pass");

// One string for each line of the signer's parameter file. ParameterFile fixes the order in which
// they are written; a member left empty still takes up its line.
struct Lines {
    QString document, output, certificate, password, reason, location, contact, image, placement;
};

// Encodes the lines as UTF-16, low byte first, behind the two-byte mark FF FE. Each line ends in
// CR LF, the last one too: placement "3" becomes 33 00 0D 00 0A 00. The refusal cases below cut
// and extend these bytes by exact counts, so a change of layout here must be carried over to them.
QByteArray ParameterFile(const Lines& l)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : {l.document, l.output, l.certificate, l.password, l.reason, l.location,
                                l.contact, l.image, l.placement}) {
        const QString text = line + QStringLiteral("\r\n");
        // A QChar is one UTF-16 unit, so a character outside the basic plane goes out as its two
        // surrogates. 東 (U+6771) is written as 71 67.
        for (const QChar c : text) {
            bytes += char(c.unicode() & 0xFF);
            bytes += char(c.unicode() >> 8);
        }
    }
    return bytes;
}

// Corners in PDF points in the order of the /Rect array. The origin is at the bottom left, so y
// grows upwards.
struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What qpdf reads back of the signature: the /Sig dictionary's texts and the widget's /Rect.
struct SignatureSeen {
    // Set by the signature's widget, not by the /Sig dictionary; sig can be empty while found is
    // true. sigFlags stays -1 when the catalogue has no /SigFlags.
    bool found = false;
    QJsonObject sig;
    Rect rect;
    int sigFlags = -1;
};

// Goes through every object of the file and picks out the three kinds by their keys, since object
// numbers are not known in advance. If a kind occurs twice, the last one met wins, so this suits
// files with a single signature.
SignatureSeen ReadSignature(const QString& pdf)
{
    SignatureSeen seen;
    // Version 1 of qpdf's JSON is asked for by number because it has the flat "objects" map and
    // plain strings that the code below reads; version 2 is arranged differently.
    const QByteArray json = qx::test::RunTool(
        QStringLiteral("qpdf"), {QStringLiteral("--json=1"), QStringLiteral("--json-key=objects"), pdf});
    const QJsonObject objects =
        QJsonDocument::fromJson(json).object().value(QStringLiteral("objects")).toObject();
    for (const QJsonValue& value : objects) {
        const QJsonObject o = value.toObject();
        if (o.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Sig"))
            seen.sig = o;
        // Both keys must stand in the same object, so this matches a signature field merged with
        // its widget. Were they written as parent and kid, found would stay false.
        if (o.value(QStringLiteral("/FT")).toString() == QStringLiteral("/Sig") &&
            o.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Widget")) {
            const QJsonArray r = o.value(QStringLiteral("/Rect")).toArray();
            if (r.size() == 4)
                seen.rect = {r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()};
            seen.found = true;
        }
        if (o.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Catalog"))
            seen.sigFlags =
                o.value(QStringLiteral("/AcroForm")).toObject().value(QStringLiteral("/SigFlags")).toInt(-1);
    }
    return seen;
}

// Gives each test its own folder with a freshly exported PDF and a full set of parameters that
// signs successfully. A test changes the members of lines it cares about and calls Sign, which may
// be done several times.
class Signer : public ::testing::Test {
protected:
    // The key and certificate are made once for the suite and shared by its tests. Without the
    // tools s_keys stays null, which SetUp takes as the sign to skip.
    static void SetUpTestSuite()
    {
        if (!qx::test::HaveTools({"openssl", "pdfsig", "qpdf"}))
            return;
        s_keys = std::make_unique<qx::test::TempFolder>();
        s_certificate = qx::test::MakeTestCertificate(s_keys->Path(), QStringLiteral("me"), kPassword);
    }
    static void TearDownTestSuite() { s_keys.reset(); }

    void SetUp() override
    {
        if (!s_keys || s_certificate.isEmpty())
            GTEST_SKIP() << "openssl, pdfsig or qpdf missing";
        // A one-page drawing of 10 x 7.5 inches written by our PDF writer.
        const QString plot = dir.Write(QStringLiteral("plan.plt"),
                                       "IN;SP1;PU0,0;PD10160,0,10160,7620,0,7620,0,0;PD10160,7620;SP0;");
        // At 1016 plotter units to the inch, 10160 by 7620 units are the 10 by 7.5 inches.
        CZuvezed model;
        ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
        input = dir.File(QStringLiteral("plan.pdf"));
        ASSERT_EQ(qx::test::ExportFirstPage(model, 1, input), S_OK);
        lines.document = input;
        lines.output = dir.File(QStringLiteral("signed.pdf"));
        lines.certificate = s_certificate;
        lines.password = kPassword;
        // The texts are chosen for their encoding: an unpaired parenthesis and a backslash, which
        // a PDF literal string has to escape, then letters beyond ASCII, then characters beyond
        // Latin-1. The image stays empty, so the default box shows text.
        lines.reason = QStringLiteral("a) \\b");
        lines.location = QStringLiteral("Größe");
        lines.contact = QStringLiteral("東京 office");
        lines.placement = QStringLiteral("3");
    }

    // Writes the bytes as they are, so a test can pass a malformed file. The name is the same each
    // time: a second call overwrites the first file, which stays in dir and counts in the tests
    // that list the folder.
    qx::ProcessResult Sign(const QByteArray& parameters)
    {
        return qx::RunProgram(kSigner, {dir.Write(QStringLiteral("qxpTEST.tmp"), parameters)});
    }

    // With -nocert pdfsig leaves out the check of the certificate itself and reports on the
    // signature only, so the test certificate needs no trusted issuer.
    static QString PdfSig(const QString& pdf)
    {
        qx::ProcessResult run = qx::RunProgram(QStringLiteral("pdfsig"), {QStringLiteral("-nocert"), pdf});
        return QString::fromUtf8(run.standardOutput);
    }

    // Asks two independent tools: pdfsig for the signature and its cover of the whole document,
    // qpdf for the structure of the file. The matched lines are pdfsig's English wording.
    static void ExpectValid(const QString& pdf)
    {
        const QString report = PdfSig(pdf);
        for (const char* line :
             {"Signer Certificate Common Name: Quorvex Test", "Signature Type: adbe.pkcs7.detached",
              "Total document signed", "Signature Validation: Signature is Valid."})
            EXPECT_TRUE(report.contains(QLatin1String(line))) << line << "\n" << report.toStdString();
        const qx::ProcessResult check =
            qx::RunProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(check.exitCode, 0) << check.standardOutput.toStdString()
                                     << check.standardError.toStdString();
    }

    // The page's size in points.
    void PageSize(double& width, double& height) const
    {
        // ASSERT_TRUE returns from this function only, which is why it is void and fills
        // references. The caller goes on with whatever values its variables then hold.
        ASSERT_TRUE(qx::test::PdfPageSize(input, width, height));
    }

    // The folder holds the certificate that s_certificate names, so it must live until the last
    // test has run.
    static std::unique_ptr<qx::test::TempFolder> s_keys;
    static QString s_certificate;
    qx::test::TempFolder dir;
    QString input;
    Lines lines;
};

std::unique_ptr<qx::test::TempFolder> Signer::s_keys;
QString Signer::s_certificate;

TEST_F(Signer, SignsTheWholeFileWithItsTextsAndLeavesTheInputAlone)
{
    const QByteArray before = qx::test::FileContents(input);
    const qx::ProcessResult run = Sign(ParameterFile(lines));
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.isEmpty());
    ExpectValid(lines.output);
    EXPECT_EQ(qx::test::FileContents(input), before);

    const SignatureSeen seen = ReadSignature(lines.output);
    EXPECT_EQ(seen.sig.value("/Filter").toString(), "/Adobe.PPKLite");
    EXPECT_EQ(seen.sig.value("/SubFilter").toString(), "/adbe.pkcs7.detached");
    EXPECT_EQ(seen.sig.value("/Reason").toString(), lines.reason);
    EXPECT_EQ(seen.sig.value("/Location").toString(), lines.location);
    EXPECT_EQ(seen.sig.value("/ContactInfo").toString(), lines.contact);
    // A PDF date starts with "D:" and the four-digit year, so this pins the form and the century
    // without depending on the clock.
    EXPECT_TRUE(seen.sig.value("/M").toString().startsWith("D:20"))
        << seen.sig.value("/M").toString().toStdString();
    // Bit 1 says that signatures exist and bit 2 that the file may only be appended to; together
    // they make 3.
    EXPECT_EQ(seen.sigFlags, 3);
    // Nothing but the signed file is left beside it.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"plan.pdf", "plan.plt", "qxpTEST.tmp", "signed.pdf"}));
}

TEST_F(Signer, PlacementsPutTheBoxInTheirCornerOrNowhere)
{
    double w = 0, h = 0;
    PageSize(w, h);
    struct Case {
        const char* placement;
        int column; // 0 left, 1 middle, 2 right; -1 invisible
        int row;    // 0 bottom, 1 middle, 2 top
    };
    // The numbers run top left, top right, bottom left, bottom right, centre. Both 5 and -1 are
    // accepted and give an invisible signature; 6 is refused in the test of refusals.
    const Case cases[] = {{"0", 0, 2}, {"1", 2, 2},   {"2", 0, 0},   {"3", 2, 0},
                          {"4", 1, 1}, {"5", -1, -1}, {"-1", -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        lines.placement = QLatin1String(c.placement);
        // Each round signs the same unsigned input and replaces the previous output, so signatures
        // do not pile up and ReadSignature finds one.
        const qx::ProcessResult run = Sign(ParameterFile(lines));
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const SignatureSeen seen = ReadSignature(lines.output);
        ASSERT_TRUE(seen.found);
        const Rect r = seen.rect;
        // An invisible signature still has its widget, with a rectangle of zeros; found was
        // checked above so that a missing widget cannot pass for it.
        if (c.column < 0) {
            EXPECT_TRUE(r.x0 == 0 && r.y0 == 0 && r.x1 == 0 && r.y1 == 0);
            continue;
        }
        // Two by one inch, inside the page, in the third of the page the placement names.
        EXPECT_NEAR(r.x1 - r.x0, 144, 0.01);
        EXPECT_NEAR(r.y1 - r.y0, 72, 0.01);
        EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= w && r.y1 <= h);
        // Takes the middle of the box, scales the page to 3 and drops the fraction. On a page 720
        // wide, a box from 540 to 684 has its middle at 612, and 3 * 612 / 720 = 2.55 gives column
        // 2.
        EXPECT_EQ(int(3 * (r.x0 + r.x1) / 2 / w), c.column);
        EXPECT_EQ(int(3 * (r.y0 + r.y1) / 2 / h), c.row);
    }
    // Only the file of the last round is left here, the invisible signature of placement -1.
    ExpectValid(lines.output);
}

// The box as a reader shows it: the name, reason and date without an image; the picture with one.
TEST_F(Signer, VisibleBoxShowsTheTextsOrThePicture)
{
    // These two tools are needed by this test alone, so the other tests still run without them.
    if (!qx::test::HaveTools({"pdftoppm", "pdftotext"}))
        GTEST_SKIP() << "pdftoppm missing";
    lines.placement = QStringLiteral("3");
    ASSERT_EQ(Sign(ParameterFile(lines)).exitCode, 0);
    const QString text =
        QString::fromUtf8(qx::test::RunTool(QStringLiteral("pdftotext"), {lines.output, "-"}));
    // The name comes from the certificate, not from the parameter file, which has no line for it.
    EXPECT_TRUE(text.contains("Signed by: Quorvex Test")) << text.toStdString();
    EXPECT_TRUE(text.contains("Reason: a) \\b")) << text.toStdString();
    EXPECT_TRUE(text.contains("Date: 20")) << text.toStdString();

    // The picture is 2 to 1 like the box of 144 by 72 points, and its red area keeps a white
    // margin on all sides.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(20, 20, 160, 60, QColor(200, 0, 0));
    lines.image = dir.File(QStringLiteral("stamp.png"));
    ASSERT_TRUE(picture.save(lines.image));
    lines.output = dir.File(QStringLiteral("stamped.pdf"));
    ASSERT_EQ(Sign(ParameterFile(lines)).exitCode, 0);
    ExpectValid(lines.output);
    const QString prefix = dir.File(QStringLiteral("page"));
    // At 36 dots per inch a pixel is two points, so the box is 72 by 36 pixels. With -singlefile
    // the tool adds just ".png" to the prefix, without a page number, which is the name loaded
    // next.
    qx::test::RunTool(QStringLiteral("pdftoppm"), {"-r", "36", "-png", "-singlefile", lines.output, prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        page.save(QString::fromLocal8Bit(folder) + QStringLiteral("/signed-page.png"));
    // The red of the picture lies in the bottom-right corner of the page.
    int redRight = 0, redElsewhere = 0;
    // Image rows run downwards, so the bottom right corner has large x and large y. The colour
    // limits allow for pixels blended at the edges. Red anywhere else fails the test, so the lines
    // of the plot must not come out red either.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 80 && c.blue() < 80)
                ++(x > page.width() * 2 / 3 && y > page.height() * 2 / 3 ? redRight : redElsewhere);
        }
    EXPECT_GT(redRight, 50);
    EXPECT_EQ(redElsewhere, 0);
}

TEST_F(Signer, OutputNamingTheInputReplacesItOnlyWhenSigned)
{
    const QByteArray before = qx::test::FileContents(input);
    // Output and input are now one path. The wrong password comes first, while the unsigned bytes
    // are there to compare; after the good run the file has changed for the rest of the test.
    lines.output = input;
    lines.password = QStringLiteral("wrong");
    EXPECT_EQ(Sign(ParameterFile(lines)).exitCode, 2);
    EXPECT_EQ(qx::test::FileContents(input), before);
    lines.password = kPassword;
    ASSERT_EQ(Sign(ParameterFile(lines)).exitCode, 0);
    ExpectValid(input);
    // The three are plan.pdf, plan.plt and the parameter file; a leftover working file would make
    // a fourth.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(Signer, RefusalsGiveTheirStatusAReasonAndNoOutput)
{
    const QString text = dir.Write(QStringLiteral("note.pdf"), "just some text\n");
    // Changes a copy of lines, so the cases do not affect each other and lines.output keeps naming
    // the path that must not appear.
    const auto with = [this](auto change) {
        Lines l = lines;
        change(l);
        return ParameterFile(l);
    };
    const QByteArray good = ParameterFile(lines);
    QByteArray eight = with([](Lines&) {});
    // Removes the last line: "3\r\n" is 3 characters, so 6 bytes. This fits only while the
    // fixture's placement is a single character.
    eight.chop(int(QByteArray("3\r\n").size()) * 2);
    struct Case {
        const char* what;
        QByteArray parameters;
        int exit;
    };
    // Exit 1 stands for a malformed parameter file, 2 for the certificate or its password, 3 for
    // the PDF. The tenth line is made of the 8 bytes after the mark, that is the first four
    // characters of the document path, with no line end.
    const Case cases[] = {
        {"wrong password", with([](Lines& l) { l.password = "nope"; }), 2},
        {"empty certificate line", with([](Lines& l) { l.certificate.clear(); }), 2},
        {"missing certificate", with([this](Lines& l) { l.certificate = dir.File("none.p12"); }), 2},
        {"text file as PDF", with([&text](Lines& l) { l.document = text; }), 3},
        {"missing PDF", with([this](Lines& l) { l.document = dir.File("none.pdf"); }), 3},
        {"no byte-order mark", good.mid(2), 1},
        {"eight lines", eight, 1},
        {"odd byte count", good + QByteArray(1, 'x'), 1},
        {"100,000-character line", with([](Lines& l) { l.reason = QString(100000, u'r'); }), 1},
        {"placement out of range", with([](Lines& l) { l.placement = "6"; }), 1},
        {"a tenth line", good + ParameterFile(lines).mid(2, 8), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qx::ProcessResult run = Sign(c.parameters);
        EXPECT_EQ(run.exitCode, c.exit) << run.standardError.toStdString();
        // One line feed in all, and at the very end, means exactly one line of reason.
        EXPECT_TRUE(run.standardError.endsWith('\n') && run.standardError.count('\n') == 1)
            << run.standardError.toStdString();
        EXPECT_FALSE(QFile::exists(lines.output));
        // Looks past the exact output name for any file with "signed" in its name, such as a
        // partly written copy.
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).filter("signed").size(), 0);
    }
}

} // namespace
