#include "markup/ui/ElementPage.h"

#include "app/Settings.h"
#include "docview/print/StandardColors.h"
#include "markup/ui/LineWidthBox.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "util/controls/ColorButton.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qx::markupui {

double ReadNumber(const QString& text)
{
    return qx::CParseDouble(text.toUtf8().constData());
}

QString LengthUnitLabel(bool metric)
{
    return metric ? QStringLiteral("mm") : QStringLiteral("inch");
}

// ---- page frame ----------------------------------------------------------------------------------

CElementPage::CElementPage(const char* resource, const QString& title, const QString& helpTopic, QWidget* parent)
    : QWidget(parent), m_szTitle(title), m_szHelpTopic(helpTopic)
{
    setObjectName(QString::fromLatin1(resource));
}

void CElementPage::Create()
{
    if (m_bCreated)
        return;
    m_bCreated = true;
    OnInitDialog();
}

// ---- length edit ---------------------------------------------------------------------------------

CLengthEdit::CLengthEdit(const char* resource, int decimals, bool metric, QWidget* parent)
    : QLineEdit(parent), m_nDecimals(decimals), m_bMetric(metric)
{
    setObjectName(QString::fromLatin1(resource));
}

void CLengthEdit::SetShown(double shown)
{
    setText(m_nDecimals < 0 ? qx::CFormatQ("%g", shown) : qx::CFormatQ("%.*f", m_nDecimals, shown));
}

void CLengthEdit::SetUnits(double units)
{
    m_dUnits = units;
    SetShown(m_bMetric ? units / 1016.0 * 25.4 : units / 1016.0);
    m_szShown = text();
}

double CLengthEdit::Units() const
{
    if (text() == m_szShown)
        return m_dUnits;
    const double shown = Shown();
    return m_bMetric ? shown / 25.4 * 1016.0 : shown * 1016.0;
}

// ---- spin buttons --------------------------------------------------------------------------------

CSpinButtons::CSpinButtons(const char* resource, QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(resource));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto arrow = [this, layout](Qt::ArrowType type, int direction) {
        auto* button = new QToolButton(this);
        button->setArrowType(type);
        button->setAutoRepeat(true);
        button->setFixedSize(18, 11);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, direction] { Q_EMIT Stepped(direction); });
        return button;
    };
    m_pUp = arrow(Qt::UpArrow, 1);
    m_pDown = arrow(Qt::DownArrow, -1);
}

// ---- range checks --------------------------------------------------------------------------------

namespace {

bool Refuse(QLineEdit* edit, const QString& message)
{
    qx::ShowMessage(message, QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

} // namespace

bool CheckIntegerRange(QLineEdit* edit, int low, int high)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok)
        return Refuse(edit, QStringLiteral("Enter an integer."));
    if (value < low || value > high)
        return Refuse(edit, QStringLiteral("Enter an integer between %1 and %2.").arg(low).arg(high));
    return true;
}

bool CheckNumberRange(QLineEdit* edit, double low, double high)
{
    bool ok = false;
    const double value = qx::CParseDouble(edit->text().toUtf8().constData(), &ok);
    if (!ok || edit->text().trimmed().isEmpty())
        return Refuse(edit, QStringLiteral("Enter a number."));
    if (value < low || value > high)
        return Refuse(edit, QStringLiteral("Enter a number between %1 and %2.").arg(low).arg(high));
    return true;
}

// ---- colours and fonts ---------------------------------------------------------------------------

void FillTerminatorTypes(QComboBox* combo, int type)
{
    for (int text : {45, 46, 47})
        combo->addItem(theSettings.GetUIText(text));
    combo->setCurrentIndex(type >= 0 && type < combo->count() ? type : -1);
}

qx::util::CColorButton* NewColorButton(const char* resource, COLORREF color, QWidget* parent)
{
    auto* button = new qx::util::CColorButton(parent);
    button->setObjectName(QString::fromLatin1(resource));
    button->SetColors(qx::STANDARDCOLORS, 8);
    button->EnableOtherButton(QStringLiteral("More Colors..."));
    button->SetColor(color);
    return button;
}

QLabel* NewFontSample(QWidget* parent)
{
    auto* sample = new QLabel(QStringLiteral("Sample Text"), parent);
    sample->setObjectName(QStringLiteral("1117"));
    sample->setAlignment(Qt::AlignCenter);
    sample->setFrameShape(QFrame::StyledPanel);
    sample->setMinimumHeight(40);
    return sample;
}

void ShowFontSample(QLabel* sample, const LOGFONTW& record)
{
    QFont font(record.FaceName());
    font.setPixelSize(18);
    if (record.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(static_cast<int>(record.lfWeight), 100, 900)));
    font.setItalic(record.lfItalic != 0);
    sample->setFont(font);
    sample->update();
}

QLabel* NewLabel(const QString& text, QWidget* parent, const char* resource)
{
    auto* label = new QLabel(text, parent);
    if (resource)
        label->setObjectName(QString::fromLatin1(resource));
    return label;
}

QWidget* WithSpin(QLineEdit* edit, CSpinButtons* spin, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit);
    row->addWidget(spin);
    return box;
}

FONTCHOOSER NewFontChooser(QWidget* group, LOGFONTW* font, QWidget* page)
{
    auto* select = Named(new QPushButton(QStringLiteral("&Select Font..."), group), "1045");
    QLabel* sample = NewFontSample(group);
    QObject::connect(select, &QPushButton::clicked, page, [font, sample, page] {
        if (SelectFont(*font, page))
            ShowFontSample(sample, *font);
    });
    return {select, sample};
}

void StepTextHeight(CLengthEdit* height, int direction)
{
    // The bounds keep the text legible and inside what a drawing can hold.
    const bool metric = height->IsMetric();
    const double step = metric ? 0.1 : 0.01;
    const double low = metric ? 1.0 : 0.01;
    const double high = metric ? 1000.0 : 100.0;
    height->SetShown(std::clamp(height->Shown() + direction * step, low, high));
}

FONTROWS AddFontRows(QGridLayout* grid, int row, QWidget* group, const char* heightLabel, const QString& unit,
                     const char* unitResource, bool metric, LOGFONTW* font, QWidget* page)
{
    const FONTCHOOSER chooser = NewFontChooser(group, font, page);
    auto* height = new CLengthEdit("1291", 2, metric, group);
    auto* spin = new CSpinButtons("1293", group);
    grid->addWidget(chooser.select, row, 0);
    grid->addWidget(chooser.sample, row, 1, 1, 3);
    grid->addWidget(NewLabel(QString::fromUtf8(heightLabel), group), row + 1, 0);
    grid->addWidget(WithSpin(height, spin, group), row + 1, 1);
    grid->addWidget(NewLabel(unit, group, unitResource), row + 1, 2);
    QObject::connect(spin, &CSpinButtons::Stepped, page, [height](int direction) { StepTextHeight(height, direction); });
    return {chooser.select, chooser.sample, height};
}

LINEROWS AddLineRows(QGridLayout* grid, int row, QWidget* group, COLORREF color, const char* unitResource)
{
    LINEROWS rows{NewColorButton("1244", color, group), new CLineWidthBox(group),
                  new CLengthEdit("1151", 3, true, group)};
    grid->addWidget(NewLabel(QStringLiteral("Color"), group), row, 0);
    grid->addWidget(rows.color, row, 1);
    grid->addWidget(NewLabel(QStringLiteral("Line Width"), group), row + 1, 0);
    grid->addWidget(rows.width, row + 1, 1);
    grid->addWidget(NewLabel(QStringLiteral("Custom Width:"), group), row + 2, 0);
    grid->addWidget(rows.custom, row + 2, 1);
    // Line widths are always typed in millimetres.
    grid->addWidget(NewLabel(QStringLiteral("mm"), group, unitResource), row + 2, 2);
    return rows;
}

namespace {

// The scripts of the chooser and the character sets the font record keeps for them.
struct SCRIPT {
    QFontDatabase::WritingSystem system;
    BYTE charSet;
};
constexpr SCRIPT kScripts[] = {
    {QFontDatabase::Latin, 0},      {QFontDatabase::Greek, 161},  {QFontDatabase::Cyrillic, 204},
    {QFontDatabase::Hebrew, 177},   {QFontDatabase::Arabic, 178}, {QFontDatabase::Thai, 222},
    {QFontDatabase::Vietnamese, 163}, {QFontDatabase::Japanese, 128}, {QFontDatabase::SimplifiedChinese, 134},
    {QFontDatabase::TraditionalChinese, 136}, {QFontDatabase::Korean, 129}, {QFontDatabase::Symbol, 2},
};

class CSelectFontDialog : public QDialog {
public:
    CSelectFontDialog(const LOGFONTW& font, QWidget* parent) : QDialog(parent), m_font(font)
    {
        setObjectName(QStringLiteral("227"));
        setWindowTitle(QStringLiteral("Select Font"));
        auto* grid = new QGridLayout(this);
        m_pFaces = List("1136");
        m_pStyles = List("1137");
        m_pScripts = List("1140");
        grid->addWidget(new QLabel(QStringLiteral("&Font:"), this), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Font st&yle:"), this), 0, 1);
        grid->addWidget(m_pFaces, 1, 0, 3, 1);
        grid->addWidget(m_pStyles, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Sc&ript:"), this), 2, 1);
        grid->addWidget(m_pScripts, 3, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        grid->addWidget(buttons, 4, 0, 1, 2);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        // Markup text is drawn from outlines, so only scalable faces are offered.
        for (const QString& family : QFontDatabase::families())
            if (QFontDatabase::isScalable(family) && !QFontDatabase::isPrivateFamily(family))
                m_pFaces->addItem(family);
        const QString face = font.FaceName();
        const auto found = m_pFaces->findItems(face, Qt::MatchFixedString);
        m_pFaces->setCurrentItem(found.isEmpty() ? m_pFaces->item(0) : found.front());
        connect(m_pFaces, &QListWidget::currentRowChanged, this, [this] { FillFaceLists(); });
        FillFaceLists();
    }

    LOGFONTW Chosen() const
    {
        LOGFONTW font = m_font;
        font.lfHeight = -18;
        if (const QListWidgetItem* face = m_pFaces->currentItem()) {
            font.SetFaceName(face->text());
            if (const QListWidgetItem* style = m_pStyles->currentItem()) {
                const QFont styled = QFontDatabase::font(face->text(), style->text(), 12);
                font.lfWeight = styled.weight();
                font.lfItalic = styled.italic() ? 1 : 0;
            }
        }
        if (const QListWidgetItem* script = m_pScripts->currentItem())
            font.lfCharSet = static_cast<BYTE>(script->data(Qt::UserRole).toInt());
        return font;
    }

private:
    QListWidget* List(const char* resource)
    {
        auto* list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(resource));
        return list;
    }

    void FillFaceLists()
    {
        m_pStyles->clear();
        m_pScripts->clear();
        const QListWidgetItem* face = m_pFaces->currentItem();
        if (!face)
            return;
        const QString family = face->text();
        int best = 0, bestDistance = 1 << 20;
        for (const QString& style : QFontDatabase::styles(family)) {
            const QFont styled = QFontDatabase::font(family, style, 12);
            const int distance = std::abs(styled.weight() - std::max(400, static_cast<int>(m_font.lfWeight))) +
                                 ((styled.italic() ? 1 : 0) != (m_font.lfItalic ? 1 : 0) ? 1000 : 0);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = m_pStyles->count();
            }
            m_pStyles->addItem(style);
        }
        m_pStyles->setCurrentRow(best);
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        for (const SCRIPT& script : kScripts) {
            if (!systems.contains(script.system))
                continue;
            auto* item = new QListWidgetItem(QFontDatabase::writingSystemName(script.system), m_pScripts);
            item->setData(Qt::UserRole, static_cast<int>(script.charSet));
            if (script.charSet == m_font.lfCharSet)
                m_pScripts->setCurrentItem(item);
        }
        if (!m_pScripts->currentItem() && m_pScripts->count() > 0)
            m_pScripts->setCurrentRow(0);
    }

    LOGFONTW m_font;
    QListWidget* m_pFaces;
    QListWidget* m_pStyles;
    QListWidget* m_pScripts;
};

} // namespace

bool SelectFont(LOGFONTW& font, QWidget* parent)
{
    LOGFONTW initial = font;
    initial.lfHeight = -18;
    CSelectFontDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = dialog.Chosen();
    return true;
}

} // namespace qx::markupui
