/*
 * Implements a gallery button whose click opens a drop-down of pictures with labels, optionally
 * grouped under headings, with further action entries below them. The button owns the data: one
 * strip of equally wide pictures and a list of labels, paired by index. A click emits AboutToShow,
 * measures the texts and then builds the popup, so handlers must have filled the rows by the time
 * they return, because the popup fixes the size of its row area in its constructor. The popup asks
 * the button for sizes and drawing, and reports the pointer back through the button's Highlighted
 * and Chosen signals.
 */
#include "frame/RibbonListButton.h"

#include "markup/MarkupDefaults.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qx::frame {

namespace {

// Space between the picture column and the text.
constexpr int kTextGap = 11;
// A row beside its label draws inside its rectangle less these on the left and right.
constexpr int kBesideInsetLeft = 2;
constexpr int kBesideInsetRight = 4;

// The grip under the further entries: dragging it changes the drop-down's height only.
class CVerticalGrip : public QWidget {
public:
    explicit CVerticalGrip(QWidget* parent) : QWidget(parent)
    {
        setCursor(Qt::SizeVerCursor);
        setFixedHeight(8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        const int y = height() / 2;
        // Five dots, 3 pixels apart, centred on the grip.
        for (int x = width() / 2 - 6; x <= width() / 2 + 6; x += 3)
            painter.drawPoint(x, y);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Global coordinates are used because the grip itself moves as the window is resized,
        // which would shift local ones during the drag.
        m_nStartY = event->globalPosition().toPoint().y();
        m_nStartHeight = window()->height();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        // Measured from the press and not from the previous move, so rounding and clamping do not
        // add up. Pressed at y 500 with height 200 and dragged to 530, the window becomes 230
        // high.
        const int height = m_nStartHeight + event->globalPosition().toPoint().y() - m_nStartY;
        window()->resize(window()->width(), std::max(window()->minimumHeight(), height));
    }

private:
    int m_nStartY = 0;
    int m_nStartHeight = 0;
};

} // namespace

// The strip is 960 by 13 pixels, ten cells of 96, so it suits LoadImages with an image width of
// 96. The table must have at least eleven entries, since row k takes entry k + 1.
QImage LineWidthSamples()
{
    // Rows 0 to 9 show the table's widths from 0.25 mm on; 2 mm fills most of the row height.
    constexpr int kWidth = 96, kHeight = 13, kRows = 10;
    QImage strip(kWidth * kRows, kHeight, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int k = 0; k < kRows; ++k) {
        const double mm = LineWidthTable[k + 1];
        // Five pixels per millimetre, but at least one: 0.25 mm gives 1 pixel, and 2 mm gives 10,
        // which leaves 1 pixel above and 2 below.
        const int thickness = std::max(1, static_cast<int>(std::lround(mm * 5)));
        painter.fillRect(k * kWidth + 4, (kHeight - thickness) / 2, kWidth - 8, thickness, Qt::black);
    }
    return strip;
}

// ---- the gallery --------------------------------------------------------------------------------

CRibbonListButton::CRibbonListButton(unsigned id, const QString& label, int smallImage, int largeImage,
                                     const QImage& rowImages, int imageWidth, const QStringList& labels,
                                     bool textBeside, QWidget* parent)
    : CRibbonListButton(id, label, smallImage, largeImage, textBeside, parent)
{
    LoadImages(rowImages, imageWidth);
    m_labels = labels;
}

CRibbonListButton::CRibbonListButton(unsigned id, const QString& label, int smallImage, int largeImage,
                                     bool textBeside, QWidget* parent)
    : QToolButton(parent), m_nID(id), m_szLabel(label), m_nSmallImage(smallImage), m_nLargeImage(largeImage)
{
    setObjectName(QString::number(id));
    setText(label);
    SetTextBeside(textBeside);
    // Every way of building the button ends in this constructor, so the click is connected exactly
    // once.
    connect(this, &QToolButton::clicked, this, &CRibbonListButton::ShowPopup);
}

CRibbonListButton::CRibbonListButton(QWidget* parent) : CRibbonListButton(0, QString(), -1, -1, false, parent)
{
}

CRibbonListButton::~CRibbonListButton()
{
    // The popup is a child of this button and would otherwise be destroyed by the base class,
    // after the members it reads are gone.
    delete m_pPopup;
}

// Adds a horizontal strip of pictures. The first strip fixes the cell size: 96 pixels at an image
// width of 16 gives six pictures. For later strips imageWidth is only checked to be positive, so
// their pictures must be as wide as the first ones or the cells no longer line up. A null strip or
// a width of zero or less changes nothing.
void CRibbonListButton::LoadImages(const QImage& rowImages, int imageWidth)
{
    if (rowImages.isNull() || imageWidth <= 0)
        return;
    if (m_images.isNull()) {
        m_images = rowImages;
        m_sizeImage = QSize(imageWidth, rowImages.height());
        return;
    }
    // Appended pictures keep the height of the first strip.
    QImage joined(m_images.width() + rowImages.width(), m_images.height(), m_images.format());
    joined.fill(Qt::transparent);
    QPainter painter(&joined);
    painter.drawImage(0, 0, m_images);
    painter.drawImage(m_images.width(), 0, rowImages);
    painter.end();
    m_images = joined;
}

int CRibbonListButton::GetImageCount() const
{
    // Before a strip is loaded the cell width may be zero, which must not be divided by.
    return m_sizeImage.width() > 0 ? m_images.width() / m_sizeImage.width() : 0;
}

void CRibbonListButton::AddGroup(const QString& heading, const QImage& rowImages, int imageWidth,
                                 const QStringList& labels)
{
    // The start is taken before the labels are appended, so it is the index of the group's own
    // first row: with five rows present, the new group starts at 5.
    m_groups.emplace_back(heading, GetCount());
    LoadImages(rowImages, imageWidth);
    m_labels += labels;
    // An empty size makes the next MeasureTexts take the new labels into account.
    m_sizeText = QSize(0, 0);
}

// Copies the content and layout but not the selection or an open popup. The further entries are
// copied as pointers, so both buttons then show the same actions.
void CRibbonListButton::CopyFrom(const CRibbonListButton& other)
{
    m_nID = other.m_nID;
    m_szLabel = other.m_szLabel;
    m_nSmallImage = other.m_nSmallImage;
    m_nLargeImage = other.m_nLargeImage;
    setObjectName(other.objectName());
    setText(other.text());
    setIcon(other.icon());
    m_nColumns = other.m_nColumns;
    m_groups = other.m_groups;
    m_subItems = other.m_subItems;
    m_images = other.m_images;
    m_sizeImage = other.m_sizeImage;
    m_labels = other.m_labels;
    m_sizeMargin = other.m_sizeMargin;
    m_bTextBeside = other.m_bTextBeside;
    m_sizeText = other.m_sizeText;
}

// Pictures and further entries stay. Labels added afterwards are therefore paired with the kept
// pictures from index 0 again.
void CRibbonListButton::RemoveAll()
{
    m_groups.clear();
    m_nSelected = -1;
    m_labels.clear();
    m_sizeText = QSize(0, 0);
}

void CRibbonListButton::AddSubItem(QAction* entry)
{
    m_subItems.append(entry);
}

// Only the change to text beside the picture forces a single column. Changing back does not
// restore the earlier column count.
void CRibbonListButton::SetTextBeside(bool beside)
{
    if (beside != m_bTextBeside && beside)
        m_nColumns = 1;
    m_bTextBeside = beside;
}

// The result is kept until something resets it to an empty size, so a change of labels must clear
// m_sizeText. Without labels the height stays 0, and the texts are measured again at each call.
void CRibbonListButton::MeasureTexts(const QWidget* window)
{
    if (!m_sizeText.isEmpty() || !window)
        return;
    const QFontMetrics metrics(window->font());
    for (const QString& label : m_labels) {
        m_sizeText.setWidth(std::max(m_sizeText.width(), metrics.horizontalAdvance(label)));
        m_sizeText.setHeight(std::max(m_sizeText.height(), metrics.height()));
    }
    // A further entry's text runs on over the picture column.
    for (const QAction* entry : m_subItems)
        m_sizeText.setWidth(
            std::max(m_sizeText.width(), metrics.horizontalAdvance(entry->text()) - m_sizeImage.width()));
}

// MeasureTexts must have run, or the labels get no room. With the text beside, a 96 by 13 picture,
// a 40 pixel label and margins of 3 give a width of 96 + 40 + 6 + 11 + 6 = 159 and a height of 13
// + 6 - 4 = 15. With the text below, the cell is as wide as the picture, and DrawItem shortens
// longer labels.
QSize CRibbonListButton::GetItemSize() const
{
    QSize size = m_sizeImage;
    const int mx = m_sizeMargin.width(), my = m_sizeMargin.height();
    if (m_bTextBeside) {
        // The insets the row is drawn within come on top, or the label's end is cut off.
        size.setWidth((size.width() > 0 ? size.width() + m_sizeText.width() + 2 * mx + kTextGap
                                        : m_sizeText.width() + 2 * mx + 26) +
                      kBesideInsetLeft + kBesideInsetRight);
        size.setHeight(size.height() > 0 ? size.height() + 2 * my - 4 : m_sizeText.height() + 2 * my);
    } else {
        size.setHeight(size.height() + m_sizeText.height() + 2);
    }
    return size;
}

// Draws one cell within the layout GetItemSize allows for. The caller fills the highlight behind
// it; here highlighted only picks the colour of the check mark. The checked state shows only with
// the text beside. An index beyond the pictures still gets its label, and one beyond the labels
// still gets its picture.
void CRibbonListButton::DrawItem(QPainter& painter, const QRect& itemRect, int index, bool checked,
                                 bool highlighted, const QColor& textColor) const
{
    const bool hasImage = index >= 0 && index < GetImageCount();
    const QRect source(index * m_sizeImage.width(), 0, m_sizeImage.width(), m_sizeImage.height());
    QRect textRect;
    if (m_bTextBeside) {
        const QRect rect = itemRect.adjusted(kBesideInsetLeft, 2, -kBesideInsetRight, -2);
        const QRect imageRect(rect.left(), rect.top(), m_sizeImage.width() + 2 * m_sizeMargin.width(),
                              rect.height());
        // The frame goes behind the picture, so it must be painted first.
        if (checked) {
            painter.save();
            painter.setPen(palette().color(QPalette::Highlight));
            painter.setBrush(palette().color(QPalette::Highlight).lighter(170));
            painter.drawRect(imageRect.adjusted(0, 0, -1, -1));
            painter.restore();
        }
        if (hasImage) {
            const QPoint at(imageRect.left() + (imageRect.width() - m_sizeImage.width()) / 2,
                            imageRect.top() + (imageRect.height() - m_sizeImage.height()) / 2);
            painter.drawImage(at, m_images, source);
        } else if (checked) {
            // A check mark where the picture would be.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(
                QPen(palette().color(highlighted ? QPalette::HighlightedText : QPalette::WindowText), 2));
            const QPoint c = imageRect.center();
            painter.drawPolyline(QPolygon({c + QPoint(-4, 0), c + QPoint(-1, 3), c + QPoint(4, -3)}));
            painter.restore();
        }
        textRect =
            QRect(QPoint(imageRect.left() + imageRect.width() + kTextGap, rect.top()), rect.bottomRight());
    } else {
        const QRect rect = itemRect.adjusted(4, 4, -4, -4);
        const QRect imageRect(rect.left(), rect.top(), rect.width(), m_sizeImage.height());
        if (hasImage)
            painter.drawImage(
                QPoint(imageRect.left() + (imageRect.width() - m_sizeImage.width()) / 2, imageRect.top()),
                m_images, source);
        // QRect::bottom() is the last pixel row inside the picture, so 1 steps past it and 2 is
        // the gap.
        textRect = QRect(QPoint(rect.left(), imageRect.bottom() + 1 + 2), rect.bottomRight());
    }
    if (textRect.isEmpty() || index < 0 || index >= GetCount())
        return;
    painter.save();
    // With an invalid colour the painter's current pen is kept.
    if (textColor.isValid())
        painter.setPen(textColor);
    const QString& label = m_labels[index];
    if (m_bTextBeside)
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    else
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(label, Qt::ElideRight, textRect.width()));
    painter.restore();
}

void CRibbonListButton::ShowPopup()
{
    // At most one drop-down exists per button.
    if (m_pPopup)
        return;
    // Handlers may still change the rows here; the texts are measured after them, and the popup's
    // constructor needs those measurements.
    Q_EMIT AboutToShow();
    MeasureTexts(window());
    m_pPopup = new CRibbonListPopup(this);
    m_pPopup->setAttribute(Qt::WA_DeleteOnClose);
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        const QSize size = m_pPopup->sizeHint();
        // The inner maximum keeps the upper bound from falling below the lower one when the popup
        // is wider than the screen, which std::clamp does not allow.
        at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - size.width())));
        if (at.y() + size.height() > free.bottom())
            m_pPopup->resize(size.width(), std::max(m_pPopup->minimumHeight(), free.bottom() - at.y()));
    }
    m_pPopup->move(at);
    m_pPopup->show();
}

// ---- the drop-down ------------------------------------------------------------------------------

CRibbonListPopup::CRibbonListPopup(CRibbonListButton* owner) : QWidget(owner, Qt::Popup), m_pOwner(owner)
{
    setObjectName(QStringLiteral("RibbonListPopup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    // A plain widget whose painting and mouse handling are done in eventFilter. The scroll area
    // becomes its owner in setWidget.
    m_pRows = new QWidget;
    m_pRows->setObjectName(QStringLiteral("rows"));
    // Without tracking, moves would arrive only while a mouse button is held, and the highlight
    // would not follow the pointer.
    m_pRows->setMouseTracking(true);
    m_pRows->setAttribute(Qt::WA_Hover);
    m_pRows->installEventFilter(this);
    const int count = owner->GetCount();
    const int columns = std::max(1, owner->GetColumns());
    const QSize item = owner->GetItemSize();
    const QRect last = count > 0 ? ItemRect(count - 1) : QRect();
    // The last cell's rectangle gives the total height, headings included. A null QRect has right
    // and bottom at -1, so an empty gallery gets a height of 0.
    m_pRows->setFixedSize(std::max(columns * item.width(), last.right() + 1), last.bottom() + 1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_pRows);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(false);
    layout->addWidget(scroll, 1);

    int subHeight = 0;
    for (QAction* entry : owner->GetSubItems()) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(entry);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Running a further entry also closes the drop-down.
        connect(button, &QToolButton::triggered, this, &QWidget::close);
        layout->addWidget(button);
        subHeight += button->sizeHint().height();
    }
    layout->addWidget(new CVerticalGrip(this));

    // Room for the scroll bar that a shortened drop-down shows.
    const int width = m_pRows->width() + scroll->verticalScrollBar()->sizeHint().width();
    setFixedWidth(width + 2);
    // The 12 pixels hold the 8 pixel grip and both 1 pixel margins, with 2 to spare. Rows of 300,
    // cells of 20 and entries of 22 in total give a minimum of 54 and a starting height of 334.
    setMinimumHeight(std::min(m_pRows->height(), item.height()) + subHeight + 12);
    resize(width + 2, m_pRows->height() + subHeight + 12);
}

// The single source of cell positions for sizing, painting and hit testing. Groups must be in
// ascending order of start, as the loop stops at the first one beyond the index. With two columns,
// cells 20 high, headings 18 high and headed groups at 0 and 3, index 4 gets 18 + 2 * 20 + 18 = 76
// as its top and sits in the second column.
QRect CRibbonListPopup::ItemRect(int index) const
{
    const QSize item = m_pOwner->GetItemSize();
    const int columns = std::max(1, m_pOwner->GetColumns());
    const int headingHeight = fontMetrics().height() + 4;
    // Each group starts a new line under its heading.
    int top = 0, first = 0;
    for (const auto& [heading, start] : m_pOwner->GetGroups()) {
        if (start > index)
            break;
        // Rounded up, so a partly filled last line counts as a full one.
        if (start > first)
            top += ((start - first + columns - 1) / columns) * item.height();
        first = start;
        if (!heading.isEmpty())
            top += headingHeight;
    }
    const int k = index - first;
    return QRect((k % columns) * item.width(), top + (k / columns) * item.height(), item.width(),
                 item.height());
}

void CRibbonListPopup::Refresh()
{
    m_pRows->update();
}

// Emits only on a change, so moving within one cell does not repeat the signal. An index of -1
// means that no row is highlighted.
void CRibbonListPopup::SetHighlighted(int index)
{
    if (index == m_nHighlighted)
        return;
    m_nHighlighted = index;
    m_pRows->update();
    Q_EMIT m_pOwner->Highlighted(index, m_pOwner);
}

// Headings and the blank end of a line belong to no cell and give -1.
int CRibbonListPopup::ItemAt(const QPoint& pos) const
{
    for (int i = 0; i < m_pOwner->GetCount(); ++i)
        if (ItemRect(i).contains(pos))
            return i;
    return -1;
}

bool CRibbonListPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pRows)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(m_pRows);
        painter.fillRect(m_pRows->rect(), palette().color(QPalette::Base));
        const int headingHeight = fontMetrics().height() + 4;
        for (const auto& [heading, start] : m_pOwner->GetGroups()) {
            if (heading.isEmpty() || start >= m_pOwner->GetCount())
                continue;
            // ItemRect already leaves room for the heading, so the band lies directly above the
            // group's first cell.
            const QRect band(0, ItemRect(start).top() - headingHeight, m_pRows->width(), headingHeight);
            painter.fillRect(band, palette().color(QPalette::Button));
            QFont bold = painter.font();
            bold.setBold(true);
            painter.save();
            painter.setFont(bold);
            painter.drawText(band.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, heading);
            painter.restore();
        }
        painter.setPen(palette().color(QPalette::Text));
        for (int i = 0; i < m_pOwner->GetCount(); ++i) {
            const QRect rect = ItemRect(i);
            const bool highlighted = i == m_nHighlighted;
            if (highlighted)
                painter.fillRect(rect, palette().color(QPalette::Highlight).lighter(180));
            m_pOwner->DrawItem(painter, rect, i, i == m_pOwner->GetSelected(), highlighted);
        }
        // Returning true keeps the event from the widget's own handler.
        return true;
    }
    case QEvent::MouseMove:
        SetHighlighted(ItemAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        return true;
    case QEvent::Leave:
        SetHighlighted(-1);
        return false;
    case QEvent::MouseButtonRelease: {
        const int index = ItemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A release on a heading or a blank spot leaves the drop-down open.
        if (index < 0)
            return true;
        // The selection is set before Chosen is emitted, so handlers already see the new one.
        m_pOwner->SelectItem(index);
        // The popup deletes itself on close, so the signal goes through a local pointer and not
        // through a member. Closing first means the drop-down is off the screen when the handlers
        // run.
        CRibbonListButton* owner = m_pOwner;
        close();
        Q_EMIT owner->Chosen(index);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace qx::frame
