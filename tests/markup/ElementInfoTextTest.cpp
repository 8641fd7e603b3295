// The info texts of the geometric kinds: values in inches, millimetres or the user unit, with
// '.' as decimal separator whatever the locale.
#include "app/Settings.h"
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementFreeHand.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementPolygonEraser.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementRevisionCloud.h"
#include "support/TempProfile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <memory>
#include <string>

namespace {

// One inch is 1016 units, so this is a square inch whose first point is repeated to close it: area
// 1.0000 sq.in. or 25.4 x 25.4 = 645.1600 mm², perimeter 4.0000 inches.
const DPOINT kSquare[] = {{0, 0}, {1016, 0}, {1016, 1016}, {0, 1016}, {0, 0}};
// An open run of one inch, which reads as 25.4000 mm in the metric cases.
const DPOINT kRun[] = {{0, 0}, {1016, 0}};

struct InfoCase {
    const char* name;
    // A factory rather than an element: nothing is built until the loop reaches the case, when the
    // locale is already switched.
    std::function<std::unique_ptr<CAnnotateElement>()> make;
    BOOL metric;
    // 0.0 means no user scale, and a unit name is then ignored. Otherwise areas grow by the square
    // of the factor: 25.4 x 50.8 = 1290.32 becomes 5161.2800 at scale 2.
    double scale;
    // Null keeps the built-in label while the scale still applies: one inch of freehand at scale
    // 3.0 reads 3.0000 with the inch sign.
    const char16_t* unit;
    QString tail; // what follows the common header
};

// The parameter is a locale name. SetUp makes it the process locale before a test body runs, and
// TearDown puts the former one back.
class ElementInfoText : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A null locale argument queries without changing anything. The answer is copied into a
        // string because the next setlocale call may overwrite the returned buffer.
        m_oldLocale = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, GetParam());
        theSettings.LoadStartupSettings(); // the labels
    }
    // The locale belongs to the whole process, so leaving it switched would change number
    // formatting in tests that run later.
    void TearDown() override { std::setlocale(LC_ALL, m_oldLocale.c_str()); }

    // As a member it is constructed before SetUp runs, so it is in place when the settings load,
    // and it outlives TearDown.
    qx::test::TempProfile m_profile;
    std::string m_oldLocale;
};

} // namespace

TEST_P(ElementInfoText, KindsReportTheirMeasures)
{
    const InfoCase cases[] = {
        {"rectangle in the user unit",
         [] { return std::make_unique<CAnnotateElementRectangle>(0, 0, 1016, 2032); }, TRUE, 2.0, u"m",
         "\nArea : 5161.2800 m"},
        {"rectangle in inches", [] { return std::make_unique<CAnnotateElementRectangle>(2032, 1016, 0, 0); },
         FALSE, 0.0, nullptr, "\nArea : 2.0000 sq.in."},
        {"rectangle in millimetres",
         [] { return std::make_unique<CAnnotateElementRectangle>(0, 0, 1016, 1016); }, TRUE, 0.0, nullptr,
         "\nArea : 645.1600 mm\u00B2"},
        {"polyline in the user unit", [] { return std::make_unique<CAnnotateElementPolyline>(2, kRun); },
         TRUE, 2.0, u"m", "\nPoints : 2\nLength : 50.8000 m"},
        {"polyline ignores a unit name without a scale",
         [] { return std::make_unique<CAnnotateElementPolyline>(2, kRun); }, FALSE, 0.0, u"m",
         "\nPoints : 2\nLength : 1.0000 \""},
        {"freehand", [] { return std::make_unique<CAnnotateElementFreeHand>(2, kRun); }, FALSE, 3.0, nullptr,
         "\nLength : 3.0000 \""},
        {"freehand of one point", [] { return std::make_unique<CAnnotateElementFreeHand>(1, kRun); }, TRUE,
         0.0, nullptr, "\nLength : 0.0000 mm"},
        {"line keeps its start", [] { return std::make_unique<CAnnotateElementLine>(2032, 1016, 0, 0); },
         FALSE, 0.0, nullptr, "\nX1: 2.0000\nY1: 1.0000\nX2: 0.0000\nY2: 0.0000\n\nLength : 2.2361 \""},
        {"ellipse", [] { return std::make_unique<CAnnotateElementEllipse>(0, 0, 2032, 1016); }, FALSE, 0.0,
         nullptr,
         "\nCenter X: 1.0000\nCenter Y: 0.5000\nRadius X: 1.0000\nRadius Y: 0.5000\nArea : 1.5708 sq.in."},
        {"polygon counts its closing point",
         [] { return std::make_unique<CAnnotateElementPolygon>(5, kSquare); }, TRUE, 2.0, u"m",
         "\nPoints: 5\nArea: 2580.6400 m\u00B2\nPerimeter: 101.6000 mm"},
        {"polygon in inches", [] { return std::make_unique<CAnnotateElementPolygon>(5, kSquare); }, FALSE,
         0.0, nullptr, "\nPoints: 5\nArea: 1.0000 sq.in.\nPerimeter: 4.0000 \""},
        {"polygon eraser in the user unit",
         [] { return std::make_unique<CAnnotateElementPolygonEraser>(5, kSquare); }, FALSE, 2.0, u"yd",
         "\nPoints   : 5\nArea     : 4.0000 yd\nPerimeter: 4.0000 in"},
        {"polygon eraser in millimetres",
         [] { return std::make_unique<CAnnotateElementPolygonEraser>(5, kSquare); }, TRUE, 2.0, u"m",
         "\nPoints   : 5\nArea     : 2580.6400 m\u00B2\nPerimeter: 101.6000 mm"},
        {"eraser", [] { return std::make_unique<CAnnotateElementEraser>(2, kRun); }, TRUE, 0.0, u"mm",
         "\nLength : 25.4000 mm"},
        {"rectangle eraser",
         [] { return std::make_unique<CAnnotateElementRectangleEraser>(5000, 5000, 3984, 3984); }, FALSE, 0.0,
         nullptr, "\nArea : 1.0000 sq.in."},
        {"arrow", [] { return std::make_unique<CAnnotateElementArrow>(2, kRun, 0, 200.0); }, TRUE, 2.0, u"m",
         ""},
        {"cloud", [] { return std::make_unique<CAnnotateElementRevisionCloud>(0, 0, 800, 800); }, TRUE, 2.0,
         u"m", ""},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = c.make();
        QString header;
        // The header comes from the element itself, so the table spells out just the part that
        // differs by kind and unit. An empty tail, as for the arrow and the cloud, means the text
        // ends with the header.
        e->GetInfoHeader(&header);
        QString text;
        EXPECT_EQ(e->GetInfoText(&text, c.metric, c.scale, c.unit), 0);
        // An assertion, because cutting off the header's length below makes sense only if the text
        // really begins with it.
        ASSERT_TRUE(text.startsWith(header));
        EXPECT_EQ(text.mid(header.size()), c.tail);
    }
}

// German formatting uses a decimal comma, so a value printed through the C locale would read
// 5161,2800 and fail against the same table that passes under "C".
INSTANTIATE_TEST_SUITE_P(Locales, ElementInfoText, ::testing::Values("C", "de_DE.UTF-8"));
