#include "frame/ToolBoxBarEx.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "frame/FrameCommands.h"
#include "frame/IconSet.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Group of the translated rubber stamp texts; ids 0 to 2 are the stamp buttons.
constexpr int kStampTextGroup = 100;
constexpr int kIconSize = 16;
// Icons of the drawing-tools page stand in a grid this many to a row.
constexpr int kGridColumns = 5;

// The image strips of the pages.
constexpr int kToolsStrip = 252;
constexpr int kSymbolsStrip = 272;
constexpr int kStampsStrip = 253;
constexpr int kFunctionsStrip = 254;

// A 16-pixel stand-in drawn here for a tool whose strip has no image: a simple sketch of what the
// tool does, so the icons-only page stays readable.
QIcon DrawnToolIcon(int strip, int index)
{
    QPixmap image(kIconSize, kIconSize);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 110);
    const QColor red(200, 40, 40);
    p.setPen(QPen(ink, 1.4));
    switch (strip * 100 + index) {
    case kToolsStrip * 100 + 0: // polyline
        p.drawPolyline(QPolygonF(QList<QPointF>{{1.5, 13.5}, {5.5, 4.5}, {10.5, 10.5}, {14.5, 2.5}}));
        break;
    case kToolsStrip * 100 + 1: // eraser
        p.setBrush(QColor(240, 180, 190));
        p.drawPolygon(QPolygonF(QList<QPointF>{{2, 10}, {9, 3}, {14, 8}, {7, 15}}));
        break;
    case kToolsStrip * 100 + 2: // erase a rectangle
        p.setPen(QPen(red, 1.2, Qt::DashLine));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        break;
    case kToolsStrip * 100 + 3: // erase a polygon
        p.setPen(QPen(red, 1.2, Qt::DashLine));
        p.drawPolygon(QPolygonF(QList<QPointF>{{2, 12}, {5, 3}, {13, 5}, {11, 13}}));
        break;
    case kToolsStrip * 100 + 4: // dimension line
        p.drawLine(QPointF(1.5, 4), QPointF(1.5, 12));
        p.drawLine(QPointF(14.5, 4), QPointF(14.5, 12));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        p.drawLine(QPointF(2, 8), QPointF(5, 6));
        p.drawLine(QPointF(2, 8), QPointF(5, 10));
        p.drawLine(QPointF(14, 8), QPointF(11, 6));
        p.drawLine(QPointF(14, 8), QPointF(11, 10));
        break;
    case kToolsStrip * 100 + 5: // area measurement
        p.setBrush(QColor(180, 210, 240));
        p.drawPolygon(QPolygonF(QList<QPointF>{{2, 13}, {3, 4}, {10, 2}, {14, 9}, {9, 14}}));
        break;
    case kToolsStrip * 100 + 6: // sound
        p.setBrush(ink);
        p.drawPolygon(QPolygonF(QList<QPointF>{{2, 6}, {5, 6}, {9, 2.5}, {9, 13.5}, {5, 10}, {2, 10}}));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(8, 4, 6, 8), -60 * 16, 120 * 16);
        break;
    case kToolsStrip * 100 + 7: // save the view
    case kToolsStrip * 100 + 8: // restore the view
        p.drawRect(QRectF(1.5, 3.5, 13, 10));
        p.setPen(QPen(index == 7 ? QColor(30, 140, 60) : red, 1.6));
        p.drawLine(QPointF(8, 5), QPointF(8, 12));
        if (index == 7) {
            p.drawLine(QPointF(8, 12), QPointF(5, 9));
            p.drawLine(QPointF(8, 12), QPointF(11, 9));
        } else {
            p.drawLine(QPointF(8, 5), QPointF(5, 8));
            p.drawLine(QPointF(8, 5), QPointF(11, 8));
        }
        break;
    case kStampsStrip * 100 + 0:
    case kStampsStrip * 100 + 1:
    case kStampsStrip * 100 + 2:
    case kStampsStrip * 100 + 3: {
        // The stamp colours of the three buttons (green, blue, red); a grey one for "More".
        static const QColor inks[] = {QColor(65, 100, 30), QColor(25, 40, 100), QColor(255, 0, 0),
                                      QColor(90, 90, 90)};
        p.setPen(QPen(inks[index], 1.4));
        p.setBrush(inks[index].lighter(180));
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 8), 2, 2);
        break;
    }
    default: {
        // Symbols and markup file functions: a sheet with a mark of its own.
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(strip == kSymbolsStrip ? QColor(30, 140, 60) : red, 1.4));
        p.drawLine(QPointF(5.5, 5 + index * 1.5), QPointF(10.5, 5 + index * 1.5));
        p.drawLine(QPointF(5.5, 9 + index), QPointF(9, 9 + index));
        break;
    }
    }
    return QIcon(image);
}

QIcon ToolIcon(int strip, int index, unsigned command)
{
    QIcon icon = qx::frame::StripIcon(strip, index);
    if (icon.isNull() && command != 0)
        icon = qx::frame::CommandIcon(command);
    return icon.isNull() ? DrawnToolIcon(strip, index) : icon;
}

} // namespace

CToolBoxBarEx::CToolBoxBarEx(qx::frame::CFrameCommands* commands, QWidget* parent)
    : QToolBox(parent), m_pCommands(commands)
{
}

CToolBoxBarEx::~CToolBoxBarEx() = default;

int CToolBoxBarEx::OnCreate()
{
    if (!m_pages.empty())
        return -1;
    if (!m_bRibbon) {
        AddPage(Page::Tools, QStringLiteral("Markup Tools"), kToolsStrip,
                {QStringLiteral("Polyline"), QStringLiteral("Eraser"),
                 QStringLiteral("Erase Rectangular Area"), QStringLiteral("Erase Polygon Area"),
                 QStringLiteral("Draw Dimension Line"), QStringLiteral("Draw Area Measurement"),
                 QStringLiteral("Add Sound File"), QStringLiteral("Save Active View"),
                 QStringLiteral("Restore Saved View")},
                {33087, 33088, 33089, 33090, 33092, 33093, 33095, 33096, 33097}, true);
    }
    AddPage(Page::Symbols, QStringLiteral("Markup Symbols"), kSymbolsStrip,
            {QStringLiteral("Manage Libraries..."), QStringLiteral("Insert Symbols...")}, {0, 33108}, false);
    AddPage(Page::Stamps, QStringLiteral("Markup Stamps"), kStampsStrip,
            {theSettings.GetTranslatedString(kStampTextGroup, 0),
             theSettings.GetTranslatedString(kStampTextGroup, 1),
             theSettings.GetTranslatedString(kStampTextGroup, 2), QStringLiteral("More Stamps...")},
            {0, 0, 0, 0}, false);
    AddPage(Page::Functions, QStringLiteral("Markup Functions"), kFunctionsStrip,
            {QStringLiteral("Add Markup From File..."), QStringLiteral("Find Markup Element..."),
             QStringLiteral("Export Markup..."), QStringLiteral("Reload Markup File"),
             QStringLiteral("Markup Options...")},
            {32923, 32980, 33102, 33044, 33052}, false);
    return 0;
}

void CToolBoxBarEx::AddPage(Page kind, const QString& title, int strip, const QStringList& labels,
                            const std::vector<unsigned>& commands, bool imagesOnly)
{
    const int pageIndex = static_cast<int>(m_pages.size());
    auto* page = new QWidget(this);
    PageInfo info{kind, -1, {}};
    QGridLayout* grid = nullptr;
    QVBoxLayout* column = nullptr;
    if (imagesOnly) {
        grid = new QGridLayout(page);
        grid->setSpacing(2);
        grid->setContentsMargins(4, 4, 4, 4);
    } else {
        column = new QVBoxLayout(page);
        column->setSpacing(1);
        column->setContentsMargins(4, 4, 4, 4);
    }
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(page);
        button->setObjectName(QStringLiteral("tool%1").arg(i));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setIcon(ToolIcon(strip, i, i < static_cast<int>(commands.size()) ? commands[i] : 0));
        button->setToolTip(labels[i]);
        if (imagesOnly) {
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            grid->addWidget(button, i / kGridColumns, i % kGridColumns);
        } else {
            button->setText(labels[i]);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(button);
        }
        connect(button, &QToolButton::clicked, this, [this, pageIndex, i] { OnToolClicked(pageIndex, i); });
        info.buttons << button;
    }
    if (grid) {
        grid->setColumnStretch(kGridColumns, 1);
        grid->setRowStretch(grid->rowCount(), 1);
    } else {
        column->addStretch(1);
    }
    m_pages.push_back(std::move(info));
    addItem(page, title);
}

int CToolBoxBarEx::GetPageIndex(Page page) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].kind == page)
            return static_cast<int>(i);
    return -1;
}

QList<QToolButton*> CToolBoxBarEx::GetPageButtons(int page) const
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return {};
    return m_pages[static_cast<std::size_t>(page)].buttons;
}

BOOL CToolBoxBarEx::GetLastClickedTool(int& page, int& tool) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].lastClicked >= 0) {
            page = static_cast<int>(i);
            tool = m_pages[i].lastClicked;
            return TRUE;
        }
    }
    return FALSE;
}

void CToolBoxBarEx::ReleaseButton(int page, int tool)
{
    const QList<QToolButton*> buttons = GetPageButtons(page);
    for (int i = 0; i < buttons.size(); ++i) {
        if (tool < 0 || i == tool) {
            buttons[i]->setChecked(false);
            buttons[i]->setDown(false);
        }
    }
    if (QWidget* shown = widget(page))
        shown->update();
}

void CToolBoxBarEx::OnToolClicked(int page, int tool)
{
    // Only the latest click is remembered, so the query always answers with it.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i].lastClicked = static_cast<int>(i) == page ? tool : -1;
    if (m_pCommands)
        m_pCommands->Run(kCommandId);
}

bool CToolBoxBarEx::event(QEvent* event)
{
    // F1 inside the pane asks for the pane's own topic, not the frame's general one.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::HelpContents)) {
        event->accept();
        return true;
    }
    return QToolBox::event(event);
}

void CToolBoxBarEx::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::HelpContents)) {
        OnHelp();
        event->accept();
        return;
    }
    QToolBox::keyPressEvent(event);
}

void CToolBoxBarEx::OnHelp()
{
    qx::docview::ShowDialogHelp(this, QStringLiteral("markuptoolbox.htm"));
}
