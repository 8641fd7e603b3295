/*
 * Lets the user enter four margins and shows their effect on a small picture of the page. The
 * constructor draws the page once into an image and fixes the scale from drawing units to preview
 * pixels; each repaint then copies that image and lays white bands over it. The edits' texts are
 * the only state of the margins while the dialog is open: painting and accepting both convert them
 * through MarginUnits, and the public margin fields are set only on accept.
 */
#include "docview/CropDialog.h"

#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "platform/DeviceContext.h"
#include "platform/Format.h"
#include "util/controls/DialogButtons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// With 25.4 mm to the inch, this makes 40 drawing units to the millimetre.
constexpr double kUnitsPerInch = 1016.0;
constexpr double kMmPerInch = 25.4;
constexpr int kPreviewWidth = 220;
constexpr int kPreviewHeight = 220;

// The preview control: the dialog paints it.
class CropPreview : public QWidget {
public:
    CropPreview(CCropDialog* dialog, QWidget* parent) : QWidget(parent), m_pDialog(dialog)
    {
        setFixedSize(kPreviewWidth, kPreviewHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_pDialog->PaintPreview(this); }

private:
    CCropDialog* m_pDialog;
};

// Cuts the fraction off towards zero. The clamp comes first because casting a double outside int's
// range is undefined, and a huge margin typed by the user could produce one; the limits also leave
// room for the 1 that PaintPreview subtracts.
int Trunc(double v)
{
    return static_cast<int>(std::clamp(v, -2e9, 2e9));
}

} // namespace

// The view may be null: the dialog then opens with a white preview and no page size. The unit
// setting is read once here, so labels, steps and margin texts keep to the same unit for as long
// as the dialog lives.
CCropDialog::CCropDialog(CQuorvexView* view, QWidget* parent)
    : QDialog(parent), m_pTop(new QLineEdit(QStringLiteral("0"), this)),
      m_pLeft(new QLineEdit(QStringLiteral("0"), this)), m_pRight(new QLineEdit(QStringLiteral("0"), this)),
      m_pBottom(new QLineEdit(QStringLiteral("0"), this)), m_pPreview(nullptr),
      m_bMetric(theSettings.Metric != 0)
{
    // Made here, where the dialog it paints for is whole.
    m_pPreview = new CropPreview(this, this);
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Crop"));
    auto* size = new QLabel(QStringLiteral("Image Size"), this);
    size->setObjectName(QString::number(kSizeText));
    m_pPreview->setObjectName(QString::number(kPreview));

    m_bmpPreview = QImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and nothing else is drawn when there is no document or
    // the page is empty.
    m_bmpPreview.fill(Qt::white);
    CQuorvexDoc* doc = view ? view->GetDocument() : nullptr;
    if (doc) {
        const SIZE page = doc->GetPageSize();
        m_nWidth = page.cx;
        m_nHeight = page.cy;
        const double w = m_nWidth / kUnitsPerInch, h = m_nHeight / kUnitsPerInch;
        if (m_bMetric) {
            size->setText(qx::CFormatQ("%4.2f x %4.2f mm", w * kMmPerInch, h * kMmPerInch));
            m_dStep = 1.0;
        } else {
            size->setText(qx::CFormatQ("%4.2f x %4.2f inch", w, h));
            m_dStep = 0.25;
        }
        // Keeps an empty page from dividing by zero; the scale then stays 0.
        if (m_nWidth > 0 && m_nHeight > 0) {
            // The smaller ratio lets the whole page fit undistorted. A page of 11000 x 8500 units
            // gives 0.02 and about 0.026; 0.02 wins and the page takes 220 x 170 pixels.
            m_dScale = std::min(static_cast<double>(kPreviewWidth) / m_nWidth,
                                static_cast<double>(kPreviewHeight) / m_nHeight);
            qx::CDeviceContext dc(m_bmpPreview);
            const RECT clip{0, 0, kPreviewWidth, kPreviewHeight};
            // The view cannot be null here, since the document was obtained from it.
            doc->Draw(dc, m_dScale, 0, 0, 0.0, &clip, TRUE, TRUE, FALSE, FALSE, theSettings.Monochrome,
                      theSettings.Grayscale, RGB(255, 255, 255), view->GetPenTable(),
                      view->GetPenVisibility(), 0);
        }
    }

    auto* group = new QGroupBox(QStringLiteral("Crop Settings"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(size, 0, 0, 1, 3);
    const struct {
        const char* label;
        QLineEdit* edit;
        int editId, spinId;
    } rows[] = {{"Top:", m_pTop, kTopEdit, kTopSpin},
                {"Left:", m_pLeft, kLeftEdit, kLeftSpin},
                {"Right:", m_pRight, kRightEdit, kRightSpin},
                {"Bottom:", m_pBottom, kBottomEdit, kBottomSpin}};
    int r = 1;
    for (const auto& row : rows) {
        row.edit->setObjectName(QString::number(row.editId));
        auto* spin = new QWidget(group);
        spin->setObjectName(QString::number(row.spinId));
        auto* arrows = new QVBoxLayout(spin);
        arrows->setContentsMargins(0, 0, 0, 0);
        arrows->setSpacing(0);
        for (const int direction : {1, -1}) {
            auto* arrow = new QToolButton(spin);
            arrow->setObjectName(direction > 0 ? QStringLiteral("up") : QStringLiteral("down"));
            arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
            arrow->setFixedSize(16, 11);
            arrows->addWidget(arrow);
            // The lambda needs its own copy of the pointer, because the table of rows is gone once
            // the constructor returns.
            QLineEdit* edit = row.edit;
            connect(arrow, &QToolButton::clicked, this, [this, edit, direction] { Step(edit, direction); });
        }
        // Typing repaints the preview at once. The overload is spelled out because QWidget::update
        // has several.
        connect(row.edit, &QLineEdit::textChanged, m_pPreview, qOverload<>(&QWidget::update));
        grid->addWidget(new QLabel(QString::fromLatin1(row.label), group), r, 0);
        grid->addWidget(row.edit, r, 1);
        grid->addWidget(spin, r, 2);
        ++r;
    }
    auto* top = new QHBoxLayout;
    top->addWidget(group);
    top->addWidget(m_pPreview);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    qx::util::AddOkCancel(this, buttons, QStringLiteral("Crop"), QStringLiteral("Cancel"));
    layout->addLayout(buttons);
}

// Metric texts go through inches first: "25.4" becomes 1 inch and so 1016 units. In inches, "0.5"
// gives 508.
double CCropDialog::MarginUnits(const QString& text) const
{
    bool ok = false;
    double v = qx::CParseDouble(text.trimmed().toLatin1().constData(), &ok);
    if (!ok)
        v = 0;
    if (m_bMetric)
        v /= kMmPerInch;
    return v * kUnitsPerInch;
}

// Works on the text itself, so a typed value is the starting point: in inches, "1" goes up to
// "1.25", while "0.1" goes down to -0.15 and is raised to "0.00".
void CCropDialog::Step(QLineEdit* edit, int direction)
{
    bool ok = false;
    double v = qx::CParseDouble(edit->text().trimmed().toLatin1().constData(), &ok);
    if (!ok)
        v = 0;
    v += direction > 0 ? m_dStep : -m_dStep;
    edit->setText(qx::CFormatQ("%2.2f", std::max(v, 0.0)));
    m_pPreview->update();
}

void CCropDialog::PaintPreview(QWidget* preview)
{
    QPainter p(preview);
    p.drawImage(0, 0, m_bmpPreview);
    const double s = m_dScale;
    const int bw = m_bmpPreview.width(), bh = m_bmpPreview.height();
    const double pw = m_nWidth * s, ph = m_nHeight * s;
    const double top = MarginUnits(m_pTop->text()), bottom = MarginUnits(m_pBottom->text());
    const double left = MarginUnits(m_pLeft->text()), right = MarginUnits(m_pRight->text());
    // A QRect made from two points includes both, so 1 is taken off the far corner to make x2 and
    // y2 exclusive: x2 = 220 ends at column 219. A band without width or height paints nothing.
    const auto band = [&](double x1, double y1, double x2, double y2) {
        p.fillRect(QRect(QPoint(Trunc(x1), Trunc(y1)), QPoint(Trunc(x2) - 1, Trunc(y2) - 1)), Qt::white);
    };
    band(0, 0, bw, top * s + 1);
    // Runs to the image's edge, so the area below a page shorter than the preview is covered too.
    // With a page 170 pixels high and a bottom margin of 500 units at scale 0.02, it starts at
    // 160.9, cut to row 160.
    band(0, ph - bottom * s + 0.9, bw, bh);
    band(0, 0, left * s, bh + 1);
    band(pw - right * s + 0.9, 0, bw, bh + 1);
}

// Converts the texts before closing, so the fields are ready when the caller regains control.
// Cancel does not come through here and leaves them unchanged.
void CCropDialog::accept()
{
    m_dLeft = MarginUnits(m_pLeft->text());
    m_dTop = MarginUnits(m_pTop->text());
    m_dRight = MarginUnits(m_pRight->text());
    m_dBottom = MarginUnits(m_pBottom->text());
    QDialog::accept();
}
