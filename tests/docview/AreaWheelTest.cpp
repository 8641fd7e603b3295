// The area copy and save, the copy command, the middle button and the wheel, driven with mouse,
// wheel and key events on a view with a plot open: the clipboard's picture against the window's
// own pixels and its SVG against the drawing, the saved files judged by outside tools, zoom
// factors and the drawing point kept under the mouse, and the automatic scrolling's steps.
#include "docview/QXScreenSaveDialog.h"
#include "docview/ViewToolFixture.h"
#include "docview/WheelWnd.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/SvgGeometry.h"

#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using AreaWheelTest = qx::test::ViewToolTest;

// A page 4000 x 4000 units: a frame and a line along y = 3800 from x = 200 to 1800.
const QByteArray kPage = "IN;SP1;PU0,0;PD3999,0,3999,3999,0,3999,0,0;PU200,3800;PD1800,3800;PU;SP0;";

TEST_F(AreaWheelTest, AreaCopyHoldsTheWindowsPixelsAndTheDrawingAsSvg)
{
    // The format is the clipboard setting: 0 gives the picture, 1 the SVG, 2 both and 3 neither.
    // From and to are the ends of the drag in window pixels.
    struct Case {
        int format;
        bool image, svg;
        QPoint from, to;
    };
    // The second case drags from the lower right corner to the upper left and must give the same
    // area as the first.
    const Case cases[] = {
        {2, true, true, {10, 10}, {110, 60}},   {2, true, true, {110, 60}, {10, 10}},
        {0, true, false, {10, 10}, {110, 60}},  {1, false, true, {10, 10}, {110, 60}},
        {3, false, false, {10, 10}, {110, 60}},
    };
    // At zoom 0.1 ten drawing units make one pixel, so the page is about 400 pixels wide and high.
    Show(kPage, 0.1);
    // Grabbed before any drag, so a selection frame that got into the copied picture would make it
    // differ.
    const QImage window = view.Grab();
    // The drag from 10,10 to 110,60 yields 100 x 50 pixels; the end point itself is outside.
    const QRect area(10, 10, 100, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        theSettings.ClipboardFormat = c.format;
        // The text is a marker: it shows whether the copy replaced the clipboard, and it clears
        // away what the previous case put there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        view.OnCommand(ID_SELECT_AREA_COPY);
        // The command only makes the tool ready. The copy happens in the drag, and the tool ends
        // with it.
        ASSERT_EQ(view.GetToolMode(), TOOLMODE_SELECTCOPY);
        EXPECT_EQ(view.GetToolCursorResource(), IDC_SELECT_AREA);
        Drag(c.from, c.to);
        EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
        // An emptied clipboard may offer no data at all.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        EXPECT_EQ(data && data->hasImage(), c.image);
        if (c.image) {
            // QImage treats pictures of different pixel formats as unequal, and the clipboard may
            // hand back another format than the one grabbed. Both must be RGB32 before they are
            // compared.
            const QImage copied =
                qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(copied, window.copy(area));
        }
        EXPECT_EQ(data && data->hasFormat(QStringLiteral("image/svg+xml")), c.svg);
        if (c.svg) {
            const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
            const QString path = dir.Write(QStringLiteral("area.svg"), svg);
            if (qx::test::HaveTools({"xmllint"})) {
                EXPECT_TRUE(qx::test::XmlWellFormed(path));
            }
            // One SVG unit is one window pixel, and the area's corner is the origin.
            EXPECT_TRUE(svg.contains("viewBox=\"0 0 100.00 50.00\""));
            // The drawing's line lies where the window shows it, less the area's corner.
            const QPoint a = At(200, 3800) - area.topLeft(), b = At(1800, 3800) - area.topLeft();
            // The line is 1600 units long, 160 pixels at this zoom, while the area is only 100
            // wide. The segment must be found at its full length, so a stroke that crosses the
            // edge goes into the SVG uncut. Its direction doesn't matter, hence the min and max.
            bool found = false;
            for (const auto& s : qx::test::svg::SvgSegments(svg))
                found = found || (std::abs(s.y1 - a.y()) <= 1 && std::abs(s.y2 - b.y()) <= 1 &&
                                  std::abs(std::min(s.x1, s.x2) - a.x()) <= 1 &&
                                  std::abs(std::max(s.x1, s.x2) - b.x()) <= 1);
            EXPECT_TRUE(found);
        }
        // Only format 3 comes here: it empties the clipboard without filling it, so the marker
        // text must be gone.
        if (!c.image && !c.svg) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(),
                      c.format == 3 ? QString() : QStringLiteral("before"));
        }
    }
}

TEST_F(AreaWheelTest, AreaCopySvgHoldsOnlyWhatTheAreaShows)
{
    // A page covered by a grid of 40 x 40 short strokes, 100 units apart.
    QByteArray page = "IN;SP1;";
    // Each stroke is 50 units long, so at zoom 0.1 the strokes are 5 pixels long and start every
    // 10 pixels in both directions.
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 40; ++column)
            page += "PU" + QByteArray::number(column * 100) + "," + QByteArray::number(row * 100) + ";PD" +
                    QByteArray::number(column * 100 + 50) + "," + QByteArray::number(row * 100) + ";";
    page += "PU;SP0;";
    Show(page, 0.1);
    theSettings.ClipboardFormat = 1;
    // Returns an empty array when the clipboard has no data or no SVG; the ASSERTs below catch
    // that before sizes are compared.
    const auto copy = [&](QPoint from, QPoint to) {
        view.OnCommand(ID_SELECT_AREA_COPY);
        Drag(from, to);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->data(QStringLiteral("image/svg+xml")) : QByteArray();
    };
    // 400 x 400 pixels cover the whole page, so this copy sets the size to measure the small one
    // against.
    const QByteArray whole = copy({0, 0}, {400, 400});
    const QByteArray small = copy({30, 30}, {60, 50});
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_FALSE(small.isEmpty());
    EXPECT_TRUE(small.contains("viewBox=\"0 0 30.00 20.00\""));
    const auto segments = qx::test::svg::SvgSegments(small);
    // About three strokes a row over two rows, not the page's 1600.
    EXPECT_GE(segments.size(), 2u);
    EXPECT_LE(segments.size(), 20u);
    EXPECT_LT(small.size() * 10, whole.size());
    // A stroke has to touch the 30 x 20 picture but need not lie inside it. The 3 pixels around it
    // leave room for strokes at the edge.
    for (const auto& seg : segments) {
        EXPECT_TRUE(std::max(seg.x1, seg.x2) >= -3 && std::min(seg.x1, seg.x2) <= 33 &&
                    std::max(seg.y1, seg.y2) >= -3 && std::min(seg.y1, seg.y2) <= 23)
            << seg.x1 << "," << seg.y1 << " " << seg.x2 << "," << seg.y2;
    }
}

TEST_F(AreaWheelTest, CopyTakesTheSelectedElementOrStartsTheAreaTool)
{
    Show(kPage, 0.1);
    // The document takes ownership of the rectangle, so from here on the test reaches it by index.
    ASSERT_TRUE(SUCCEEDED(doc.GetAnnotate()->AddElement(
        std::make_unique<CAnnotateElementRectangle>(400, 400, 1200, 1200), TRUE, FALSE)));
    // The command's key is Ctrl+C.
    const auto* row = qx::docview::FindViewCommand(ID_SELECT_AREA_COPY);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->key, QKeyCombination(Qt::ControlModifier, Qt::Key_C).toCombined());

    const QString mime = QString::fromLatin1(CAnnotate::kClipboardMimeType);
    view.OnCommand(ID_MARKUP_SELECT);
    doc.GetAnnotate()->SelectElementByIndex(0);
    // Text on the clipboard drives out any element copied earlier, so the markup type found next
    // can only come from this command.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    view.OnCommand(ID_SELECT_AREA_COPY);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(mime));
    // With an element selected the same command must not start the area tool.
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPSELECT);

    // The element's context menu copies it the same way.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QMenu* menu = view.CreateContextMenu();
    ASSERT_NE(menu, nullptr);
    // The selected element's menu (237, or 238 with the fill entries of a fillable element).
    EXPECT_EQ(menu->objectName(), QStringLiteral("238"));
    QAction* copy = nullptr;
    // The entry is found by the command number stored in its action, so its wording doesn't
    // matter.
    for (QAction* action : menu->actions())
        if (action->data().toUInt() == ID_COPY_ELEMENT)
            copy = action;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    // Triggering the action runs the command without showing the menu, which would wait for a
    // user.
    copy->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(mime));
    // The caller owns the menu that CreateContextMenu returns.
    delete menu;

    // A second document takes it with Paste.
    CQuorvexDoc other;
    // Declared after its document, so the view is destroyed first and doesn't outlive what it
    // shows.
    qx::test::PaintedView second;
    ASSERT_TRUE(other.OnOpenDocument(dir.Write(QStringLiteral("q.plt"), kPage)));
    second.SetDocument(&other);
    second.OnCommand(ID_PASTE_MARKUP);
    int count = 0;
    other.GetAnnotate()->GetElementCount(&count);
    EXPECT_EQ(count, 1);

    // Without a selection the area tool starts, and stays on a second Ctrl+C.
    doc.GetAnnotate()->SelectElementByIndex(-1);
    view.OnCommand(ID_SELECT_AREA_COPY);
    view.OnCommand(ID_SELECT_AREA_COPY);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_SELECTCOPY);
    EXPECT_EQ(view.GetToolCursorResource(), IDC_SELECT_AREA);
}

// Plays the save dialog: checks what it proposes, picks a type by its index and a file, and
// answers OK (or Cancel without a file).
class SaveDialogScript {
public:
    // From here until the object is destroyed, the runner answers file dialogs in place of a user.
    // It holds a pointer to this object, so the script must outlive the drag that opens the
    // dialog.
    SaveDialogScript(int entry, QString path) : m_entry(entry), m_path(std::move(path))
    {
        QXCFileDialog::SetModalRunner([this](QXCFileDialog& dialog) {
            // The proposals are recorded before the Cancel branch, so they can be checked after a
            // cancelled dialog too.
            proposedFilter = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            proposedName = edit ? edit->text() : QString();
            if (m_path.isEmpty())
                return static_cast<int>(QDialog::Rejected);
            // The type is picked as a user picks it, in the type box.
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (types) {
                types->setCurrentIndex(m_entry);
                // Setting the index from code doesn't make a combo box emit activated, which Qt
                // keeps for a user's choice, so the signal is sent by hand.
                Q_EMIT types->activated(m_entry);
            }
            // Read before selectFile puts the test's own path into the box. It shows how picking a
            // type changed the proposed name, such as screen.jpg to screen.tif.
            renamed = edit ? edit->text() : QString();
            dialog.selectFile(m_path);
            return static_cast<int>(QDialog::Accepted);
        });
    }
    // Takes the runner away again; otherwise the next dialog would call into a destroyed object.
    ~SaveDialogScript() { QXCFileDialog::SetModalRunner(nullptr); }
    // Stays -1 if no dialog was shown, which the no-save check relies on.
    int proposedFilter = -1;
    QString proposedName, renamed;

private:
    // Index in the type box: 0 is PDF, 1 TIFF, 2 PNG and 3 JPEG.
    int m_entry;
    QString m_path;
};

TEST_F(AreaWheelTest, AreaSaveWritesTheAreaOneForOneAndPutsTheSettingsBack)
{
    Show(kPage, 0.1);
    // Deliberately unlike a copy of the screen: with 300 dpi and one bit per pixel the results
    // below would not come out. The area save has to work with values of its own and then restore
    // these.
    theSettings.RasterDpi = 300;
    theSettings.RasterBitsPerPixel = 1;
    const auto save = [&](int entry, const QString& path) {
        // The script must be in place before the drag, because releasing the button is what opens
        // the dialog.
        SaveDialogScript script(entry, path);
        view.OnCommand(ID_SELECT_AREA_SAVE);
        Drag({10, 10}, {110, 60});
        EXPECT_EQ(script.proposedFilter, 3);
        EXPECT_EQ(script.proposedName, QStringLiteral("screen.jpg"));
        EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
        // Checked after each save through this helper, so the settings must also come back after a
        // cancelled dialog and after a write that fails.
        EXPECT_EQ(theSettings.RasterDpi, 300);
        EXPECT_EQ(theSettings.RasterBitsPerPixel, 1);
        return script.renamed;
    };
    // A cancelled dialog ends before a type is picked, so no changed name is recorded.
    EXPECT_EQ(save(1, QString()), QString());
    EXPECT_EQ(save(1, dir.File(QStringLiteral("a.tif"))), QStringLiteral("screen.tif"));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("a.tif"))));

    const QString png = dir.File(QStringLiteral("area.png"));
    save(2, png);
    if (qx::test::HaveTools({"identify"})) {
        // One window pixel becomes one file pixel, 100 x 50, in colour with 8 bits per channel
        // despite the one-bit setting.
        EXPECT_EQ(qx::test::RunTool(QStringLiteral("identify"),
                                    {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                                     QStringLiteral("-format"), QStringLiteral("%w %h %z %[channels]"), png})
                      .trimmed(),
                  QByteArray("100 50 8 srgb"));
    }
    // The resolution is the screen's where the format keeps one.
    const QString jpeg = dir.File(QStringLiteral("area.jpg"));
    save(3, jpeg);
    if (qx::test::HaveTools({"identify"})) {
        EXPECT_EQ(qx::test::RunTool(QStringLiteral("identify"),
                                    {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                                     QStringLiteral("-format"), QStringLiteral("%w %h %x"), jpeg})
                      .trimmed(),
                  QByteArray("100 50 96"));
    }
    const QImage written(png);
    // PNG loses nothing, so it can be compared pixel for pixel with the window, as the JPEG could
    // not.
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), view.Grab().copy(10, 10, 100, 50));

    const QString pdf = dir.File(QStringLiteral("area.pdf"));
    save(0, pdf);
    if (qx::test::HaveTools({"pdfimages"})) {
        const QList<QByteArray> lines =
            qx::test::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                .trimmed()
                .split('\n');
        // pdfimages prints two heading lines and then one line per picture, so three lines mean
        // exactly one picture.
        ASSERT_EQ(lines.size(), 3);
        // The columns begin with page, number, type, width and height, so fields 3 and 4 hold the
        // size in pixels.
        const QList<QByteArray> fields = lines[2].simplified().split(' ');
        EXPECT_EQ(fields[0], "1");
        EXPECT_EQ(fields[3], "100");
        EXPECT_EQ(fields[4], "50");
    }

    // A known extension typed into the name chooses the format, whatever the type box shows;
    // an unknown one leaves the type box's.
    struct Typed {
        // The type left in the type box, chosen to differ from the typed extension where that one
        // is known.
        int entry;
        const char* name;
        QByteArray magic;
        // A TIFF starts with its byte order, which the export settings choose.
        QByteArray otherMagic = {};
    };
    // The lengths are needed for the TIFF marks: without them the array would end at the zero
    // byte. The upper-case TIF must count like a lower-case one, and raw, which is unknown, falls
    // back to the JPEG of entry 3.
    const Typed typed[] = {
        {3, "typed.png", QByteArray("\x89PNG\r\n", 6)},
        {3, "typed.TIF", QByteArray("II*\0", 4), QByteArray("MM\0*", 4)},
        {2, "typed.jpeg", QByteArray("\xff\xd8\xff", 3)},
        {3, "typed.bmp", QByteArray("BM")},
        {1, "typed.pdf", QByteArray("%PDF-")},
        {3, "typed.raw", QByteArray("\xff\xd8\xff", 3)},
    };
    for (const Typed& t : typed) {
        const QString path = dir.File(QString::fromLatin1(t.name));
        save(t.entry, path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << t.name;
        const QByteArray head = file.read(8);
        // Each array starts with an empty one, so an empty second mark has to be ruled out first
        // or it would accept every file.
        EXPECT_TRUE(head.startsWith(t.magic) || (!t.otherMagic.isEmpty() && head.startsWith(t.otherMagic)))
            << t.name << " " << head.toHex().toStdString();
    }

    // A folder that is not there: the message, and no file.
    qx::test::RecordingPrompt prompt;
    const QString missing = dir.File(QStringLiteral("missing/area.png"));
    save(2, missing);
    EXPECT_FALSE(QFile::exists(missing));
    // The whole list is compared, so the failed save must show this message once and no other.
    EXPECT_EQ(prompt.texts,
              QStringList{"Can't create or overwrite file. File is probably opened by another application."});

    // No saving allowed: nothing is written, and the dialog is not even shown.
    doc.GetAnnotate()->SetNoSave(TRUE);
    // The tool is set directly instead of through its command, so the refusal is tested at the end
    // of the drag.
    view.SetTool(TOOLMODE_SELECTSAVE);
    const QString denied = dir.File(QStringLiteral("denied.png"));
    // The script is ready to accept a file. If the dialog did open, the recorded filter and the
    // written file would both give it away.
    SaveDialogScript script(2, denied);
    Drag({10, 10}, {110, 60});
    EXPECT_EQ(script.proposedFilter, -1);
    EXPECT_FALSE(QFile::exists(denied));
}

// ClientToDisplayUnits converts its arguments in place, so the point is first copied into x and y.
QPointF DrawingAt(CQuorvexView& view, QPoint p)
{
    double x = p.x(), y = p.y();
    view.ClientToDisplayUnits(x, y);
    return {x, y};
}

TEST_F(AreaWheelTest, WheelZoomsOneStepAboutTheMouseOrTheCentreOrScrolls)
{
    // The first two numbers go into WheelZoomPan and WheelZoomCentered. The factor is the expected
    // change of zoom, and the last two flags tell which drawing point must stay where it is.
    struct Case {
        int cadzp, centred;
        Qt::KeyboardModifiers keys;
        int delta;
        double factor;
        bool keepsMouse, keepsCentre;
    };
    // One wheel notch is 120. Three notches in one event are still a single step of 1.5, not 1.5 x
    // 1.5 x 1.5 = 3.375. Zooming out keeps the centre even when the setting asks for the mouse.
    // With WheelZoomPan at 0 only Ctrl zooms, and the plain wheel scrolls.
    const Case cases[] = {
        {1, 0, Qt::NoModifier, 120, 1.5, true, false},      {1, 0, Qt::NoModifier, 360, 1.5, true, false},
        {1, 0, Qt::NoModifier, -120, 1 / 1.5, false, true}, {1, 1, Qt::NoModifier, 120, 1.5, false, true},
        {0, 0, Qt::ControlModifier, 120, 1.5, true, false}, {0, 0, Qt::NoModifier, -120, 1.0, false, false},
    };
    Show(kPage, 0.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.cadzp).arg(c.centred).arg(c.delta).toStdString());
        // The previous case may have left another zoom, 0.3 after a step in. The scroll positions
        // are set afterwards because their range depends on the zoom.
        view.SetZoom(0.2);
        theSettings.WheelZoomPan = c.cadzp;
        theSettings.WheelZoomCentered = c.centred;
        // Away from the edge the view can move both ways. At position 0 it might be unable to
        // scroll far enough to hold the point in place.
        view.horizontalScrollBar()->setValue(100);
        view.verticalScrollBar()->setValue(100);
        const QPoint mouse(120, 90), centre(view.viewport()->width() / 2, view.viewport()->height() / 2);
        // Both points are taken before the event, as the zoom moves the drawing under them.
        const QPointF underMouse = DrawingAt(view, mouse), underCentre = DrawingAt(view, centre);
        const int scrollY = view.verticalScrollBar()->value();
        const double zoom = view.GetZoom();
        QWheelEvent wheel(mouse, port()->mapToGlobal(mouse), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                          c.keys, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port(), &wheel);
        EXPECT_NEAR(view.GetZoom(), zoom * c.factor, 1e-9);
        // The size of one screen pixel in drawing units, about 3.3 at zoom 0.3. Scroll bars move
        // in whole pixels, so the point can be held no more exactly than that.
        const double pixel = 1 / view.GetZoom();
        if (c.keepsMouse) {
            EXPECT_NEAR(DrawingAt(view, mouse).x(), underMouse.x(), pixel);
            EXPECT_NEAR(DrawingAt(view, mouse).y(), underMouse.y(), pixel);
        }
        if (c.keepsCentre) {
            EXPECT_NEAR(DrawingAt(view, centre).x(), underCentre.x(), pixel);
            EXPECT_NEAR(DrawingAt(view, centre).y(), underCentre.y(), pixel);
        }
        if (c.factor == 1.0) {
            // Turning the wheel towards the user moves the view down the page, which raises the
            // bar's value.
            EXPECT_GT(view.verticalScrollBar()->value(), scrollY);
        }
    }
}

TEST_F(AreaWheelTest, MiddleDragPansAndGivesTheToolBack)
{
    // With 1 the middle button drags the drawing; with 0 it starts the automatic scrolling tested
    // further down.
    theSettings.WheelZoomPan = 1;
    Show(kPage, 0.2);
    // Leaves room for both rounds, each of which takes 50 off: 200 to 150, then 150 to 100.
    view.horizontalScrollBar()->setValue(200);
    for (const int tool : {ID_MEASURE_LINE, ID_MEASURE_AREA}) {
        view.OnCommand(tool);
        const int mode = view.GetToolMode();
        // The area tool gets three corners and a loose end at the mouse, so the pan interrupts a
        // polygon that is not finished.
        if (mode == TOOLMODE_MEASUREAREA) {
            Click({50, 50});
            Click({150, 50});
            Click({150, 120});
            Move({60, 120});
        }
        const QImage before = view.Grab();
        const int scroll = view.horizontalScrollBar()->value();
        QTest::mousePress(port(), Qt::MiddleButton, {}, {100, 100});
        EXPECT_EQ(view.GetToolMode(), TOOLMODE_MIDDLEPAN);
        EXPECT_EQ(view.GetToolCursorResource(), IDC_PAN_DRAG);
        Move({150, 100}, Qt::MiddleButton);
        // The drawing follows the pointer: moving 50 pixels to the right lowers the scroll
        // position by 50.
        EXPECT_EQ(view.horizontalScrollBar()->value(), scroll - 50);
        // The measuring figures follow the drawing at the next event.
        Move({150, 100}, Qt::MiddleButton);
        if (mode == TOOLMODE_MEASUREAREA) {
            // The unfinished polygon moved with the drawing, still filled.
            EXPECT_EQ(view.Grab().pixel(100 + 50, 80), before.pixel(100, 80));
            // The middle press and the drag must not add a corner to the polygon.
            EXPECT_EQ(view.GetMeasurePointCount(), 3);
        }
        QTest::mouseRelease(port(), Qt::MiddleButton, {}, {150, 100});
        // The pan only borrows the mouse: releasing the button brings back the measuring tool and
        // its cursor.
        EXPECT_EQ(view.GetToolMode(), mode);
        EXPECT_EQ(view.GetToolCursorResource(), IDC_MEASURE);
        view.OnCommand(tool);
    }
}

TEST_F(AreaWheelTest, MiddleClickScrollsTowardsThePointer)
{
    theSettings.WheelZoomPan = 0;
    Show(kPage, 0.2);
    view.horizontalScrollBar()->setValue(200);
    view.verticalScrollBar()->setValue(200);
    const QPoint press(200, 150);
    const QPoint pressScreen = port()->mapToGlobal(press);
    QTest::mousePress(port(), Qt::MiddleButton, {}, press);
    auto* wheel = qobject_cast<CWheelWnd*>(view.GetAutoScrollWindow());
    ASSERT_NE(wheel, nullptr);
    // The window is 30 x 30 pixels and centred on the press, 15 to each side.
    EXPECT_EQ(wheel->geometry(), QRect(pressScreen - QPoint(15, 15), QSize(30, 30)));
    EXPECT_EQ(wheel->GetImageOffset(), 0);
    // The pointer's distance from this point sets the direction and the step of the scrolling.
    const QPoint origin = wheel->GetOrigin();
    struct Case {
        QPoint offset;
        int dx, dy, cursor;
    };
    // The steps fit one pixel for every 8 of distance, fractions dropped: 40 gives 5 and -24 gives
    // -3. Only the axis with the larger distance scrolls, and a tie such as -16, -16 goes to the
    // vertical. At 6 the cursor already shows the direction though the step is still 0; at 3 it
    // shows none.
    const Case cases[] = {
        {{10, 40}, 0, 5, CWheelWnd::kCursorDown},  {{6, 0}, 0, 0, CWheelWnd::kCursorRight},
        {{3, 0}, 0, 0, CWheelWnd::kCursorNone},    {{-16, -16}, 0, -2, CWheelWnd::kCursorUp},
        {{-24, 2}, -3, 0, CWheelWnd::kCursorLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        // The timer step reads the real pointer position, so the pointer itself is moved.
        QCursor::setPos(port()->mapToGlobal(origin + c.offset));
        // The bars keep their positions from one case to the next, so each step is measured as a
        // difference.
        const int x = view.horizontalScrollBar()->value(), y = view.verticalScrollBar()->value();
        // Called directly, so exactly one step is taken without waiting for the timer.
        wheel->OnTimer();
        EXPECT_EQ(view.horizontalScrollBar()->value() - x, c.dx);
        EXPECT_EQ(view.verticalScrollBar()->value() - y, c.dy);
        EXPECT_EQ(wheel->GetCursorResource(), c.cursor);
    }
    // A second middle click ends it; so does the view losing the focus.
    QCursor::setPos(pressScreen - QPoint(15, 15));
    // The press goes to the scroll window, which now lies over the spot in the view that was
    // clicked first.
    QTest::mousePress(wheel, Qt::MiddleButton, {}, {15, 15});
    QApplication::processEvents();
    EXPECT_EQ(view.GetAutoScrollWindow(), nullptr);
    QTest::mousePress(port(), Qt::MiddleButton, {}, press);
    ASSERT_NE(view.GetAutoScrollWindow(), nullptr);
    // The event is sent by hand, so the test doesn't depend on a window system that hands out the
    // focus.
    QFocusEvent lost(QEvent::FocusOut);
    QApplication::sendEvent(&view, &lost);
    QApplication::processEvents();
    EXPECT_EQ(view.GetAutoScrollWindow(), nullptr);
}

TEST_F(AreaWheelTest, AutoScrollOnlyWhereTheViewCanScroll)
{
    theSettings.WheelZoomPan = 0;
    // Wide and low: only the horizontal bar.
    Show("IN;SP1;PU0,0;PD9999,0,9999,999,0,999,0,0;PU;SP0;", 0.1, QStringLiteral("wide.plt"));
    // At zoom 0.1 the page is about 1000 x 100 pixels, too wide for the view but not too high. The
    // rest of the test builds on this, hence the ASSERTs.
    ASSERT_TRUE(view.HasHorizontalScrollBar());
    ASSERT_FALSE(view.HasVerticalScrollBar());
    QTest::mousePress(port(), Qt::MiddleButton, {}, {100, 50});
    auto* wheel = qobject_cast<CWheelWnd*>(view.GetAutoScrollWindow());
    ASSERT_NE(wheel, nullptr);
    // A view that scrolls only sideways shows another picture than the one at offset 0, which
    // stands for both directions.
    EXPECT_EQ(wheel->GetImageOffset(), 26);
    const int y = view.verticalScrollBar()->value();
    // A direction without a scroll bar is refused: Scroll returns false and the position stays,
    // although a step of 20 was asked for.
    EXPECT_FALSE(wheel->Scroll(CWheelWnd::kDown, 20));
    EXPECT_EQ(view.verticalScrollBar()->value(), y);
    wheel->close();
    QApplication::processEvents();

    // A page that fits opens nothing.
    view.ZoomAll();
    // After ZoomAll the whole page is visible, so there is nothing to scroll and the click must
    // not open the window.
    QTest::mousePress(port(), Qt::MiddleButton, {}, {100, 50});
    EXPECT_EQ(view.GetAutoScrollWindow(), nullptr);
}

} // namespace
