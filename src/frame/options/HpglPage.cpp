/*
 * Edits the HPGL settings: an options tree with check rows, pen width and arc resolution, and
 * below it the default paper. Unlike the export pages it has no setters; OnInitDialog reads
 * theSettings directly and OnOK writes back to it. The check rows come from one table, and the
 * tree items are kept in the same order so that OnOK can pair them again. Lengths are shown in
 * inches or millimetres, and those left as shown are not written back, which spares them the
 * rounding.
 */
#include "frame/options/HpglPage.h"

#include "app/Settings.h"
#include "frame/options/MarkupOptionRows.h"
#include "markup/ui/ElementPage.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "platform/Format.h"
#include "util/controls/TreeOptionsCtrl.h"
#include "util/controls/TreeOptionsEditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qx::options {

using qx::markupui::Named;

namespace {

// The check rows: label, setting, and whether the row shows the setting's opposite.
struct HPGLCHECK {
    // The member pointer lets one loop read and another write any of these settings. An inverted
    // row shows a check when the setting is 0.
    const char* label;
    int CSettings::*setting;
    bool inverted;
    bool exportGroup;
};
// Rows appear in this order. Import rows must stay ahead of the first export row, because reaching
// that row closes the import group with "Arc Resolution" and starts the export group.
const HPGLCHECK kChecks[] = {
    {"Load Raster Images (RTL)", &CSettings::LoadRTLImages, false, false},
    {"Use Rotate (RO) Instruction", &CSettings::UseRotateInstruction, false, false},
    {"Display Paper Size (if defined in the plotter file).", &CSettings::ShowFilePaperSize, false, false},
    {"Enable Line Attributes (LA)", &CSettings::UseLA, false, false},
    {"Enable User Defined Line Types (UL)", &CSettings::UseUL, false, false},
    {"Use Windows Linestyles", &CSettings::UseWindowsLineStyles, false, false},
    {"Use Pen Table for Text", &CSettings::TextPenTable, false, false},
    {"Use Fixed Space Font as Default Font", &CSettings::FixedSpaceDefaultFont, false, false},
    {"Force Merge Mode", &CSettings::ForceMergeMode, false, false},
    {"Strict File Type Detection", &CSettings::StrictTypeDetection, false, false},
    {"Disable Clipping", &CSettings::AllowClipping, true, false},
    {"Create Compressed HPGL/2 Files (Encoded)", &CSettings::HpglEncoded, false, true},
};

} // namespace

CHpglPage::CHpglPage(QWidget* parent)
    : COptionPage("221", QStringLiteral("HPGL"), QStringLiteral("hpglsettings.htm"), parent),
      m_bMetric(theSettings.Metric != 0)
{
}

std::vector<qx::util::OPTIONBINDING> CHpglPage::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    // The tree item pointer is taken at the time of the call, so the arc resolution row must
    // already be in the tree when UpdateData uses this list.
    return {
        {1271, B::kCheck, &m_bUseDefaultPaper},
        {1150, B::kNumber, &m_dWidth},
        {1151, B::kNumber, &m_dHeight},
        {1158, B::kTreeInt, &m_nArcResolution, 1, 0, m_pArcResolution},
    };
}

void CHpglPage::OnInitDialog()
{
    const CSettings& s = theSettings;
    // Custom paper sizes are stored in plotter units, 1016 to the inch or 40 to the millimetre. A
    // stored 11176 is shown as 11 inches or 279.4 mm. OnOK must use the same factor.
    const double unit = m_bMetric ? 1016.0 / 25.4 : 1016.0;
    m_dWidth = m_dWidthShown = s.CustomPaperWidth / unit;
    m_dHeight = m_dHeightShown = s.CustomPaperHeight / unit;
    m_nDefaultPaper = s.DefaultPaper;
    m_bUseDefaultPaper = s.UseDefaultPaper;
    m_nArcResolution = s.ArcResolution;

    auto* column = new QVBoxLayout(this);
    auto* format = new QGroupBox(QStringLiteral("HPGL Format Options"), this);
    auto* f = new QVBoxLayout(format);
    m_pTree = NewOptionsTree(format);
    f->addWidget(m_pTree);
    column->addWidget(format, 1);

    auto* paper = new QGroupBox(QStringLiteral("Paper Size"), this);
    auto* p = new QGridLayout(paper);
    auto* use = Named(
        new QCheckBox(QStringLiteral("Use the selected &paper size, if the paper size is not defined in "
                                     "the loaded file:"),
                      paper),
        "1271");
    p->addWidget(use, 0, 0, 1, 5);
    m_pPaper = Named(new QComboBox(paper), "1152");
    // The custom size takes position 0, so the listed papers start at 1 in DefaultPaper, whereas
    // the export page counts its papers from 0.
    m_pPaper->addItem(QStringLiteral("Custom Paper Size"));
    for (int i = 0; i < CSettings::GetPaperSizeCount(); ++i) {
        PAPERINFO info;
        if (CSettings::GetPaperSize(i, info))
            m_pPaper->addItem(QString::fromLatin1(info.longName));
    }
    // A stored paper outside the list falls back to the custom size.
    m_pPaper->setCurrentIndex(m_nDefaultPaper >= 0 && m_nDefaultPaper < m_pPaper->count() ? m_nDefaultPaper
                                                                                          : 0);
    p->addWidget(m_pPaper, 1, 0, 1, 5);
    p->addWidget(new QLabel(QStringLiteral("Custom Paper Size:"), paper), 2, 0);
    p->addWidget(new QLabel(QStringLiteral("W:"), paper), 2, 1);
    p->addWidget(Named(new QLineEdit(paper), "1150"), 2, 2);
    p->addWidget(new QLabel(QStringLiteral("H:"), paper), 2, 3);
    p->addWidget(Named(new QLineEdit(paper), "1151"), 2, 4);
    p->addWidget(Named(new QLabel(UnitLabel(m_bMetric), paper), "1186"), 2, 5);
    column->addWidget(paper);

    qx::util::CTreeOptionsCtrl& tree = *m_pTree;
    QTreeWidgetItem* import = tree.InsertGroup(QStringLiteral("HPGL Import Settings"), 4);
    m_pPenWidth =
        tree.InsertItem(QStringLiteral("Default Pen Width (%1)").arg(UnitLabel(m_bMetric)), 20, import);
    tree.AddEditBox(m_pPenWidth, &qx::util::CTreeOptionsEdit::Class);
    // The pen width is stored in millimetres. 0.35 is shown as 0.35 in metric and as 0.014 in
    // inches, so the text can be less exact than the setting; it is kept for the comparison in
    // OnOK.
    m_szPenWidthShown = m_bMetric ? qx::CFormatQ("%2.2f", s.HpglDefaultPenWidth)
                                  : qx::CFormatQ("%2.3f", s.HpglDefaultPenWidth / 25.4);
    tree.SetEditText(m_pPenWidth, m_szPenWidthShown);
    QTreeWidgetItem* exportGroup = nullptr;
    for (const HPGLCHECK& check : kChecks) {
        // Runs once, at the first export row. "Arc Resolution" is inserted here so that it comes
        // last among the import settings; without any export row in the table neither it nor the
        // export group would be made.
        if (check.exportGroup && !exportGroup) {
            m_pArcResolution = tree.InsertItem(QStringLiteral("Arc Resolution"), 10, import);
            tree.AddEditBox(m_pArcResolution, &qx::util::CTreeOptionsEdit::Class);
            exportGroup = tree.InsertGroup(QStringLiteral("HPGL Export Settings"), 4);
        }
        // Comparing with the flag flips the inverted rows: AllowClipping 1 leaves "Disable
        // Clipping" unchecked, and 0 checks it.
        const bool on = (s.*check.setting != 0) != check.inverted;
        // Pushed for every row, so that m_checks[i] belongs to kChecks[i].
        m_checks.push_back(tree.InsertCheckBox(QString::fromLatin1(check.label),
                                               check.exportGroup ? exportGroup : import, on));
    }
    tree.expandAll();
    tree.scrollToTop();

    // Connected after the list is filled and its entry selected, so those steps do not trigger the
    // handler; the direct call below sets the first state instead.
    connect(m_pPaper, &QComboBox::currentIndexChanged, this, [this] { OnPaperChanged(); });
    UpdateData(FALSE);
    OnPaperChanged();
}

// Takes over the selected paper and lets the custom width and height be edited only while the
// custom size is chosen. An empty selection (-1) counts as custom.
void CHpglPage::OnPaperChanged()
{
    m_nDefaultPaper = std::max(0, m_pPaper->currentIndex());
    const bool custom = m_nDefaultPaper == 0;
    findChild<QLineEdit*>(QStringLiteral("1150"))->setEnabled(custom);
    findChild<QLineEdit*>(QStringLiteral("1151"))->setEnabled(custom);
}

void CHpglPage::OnOK()
{
    // Reads the paper check, the custom sizes and the arc resolution into the members; the check
    // rows and the pen width are fetched from the tree below.
    UpdateData(TRUE);
    CSettings& s = theSettings;
    const double unit = m_bMetric ? 1016.0 / 25.4 : 1016.0;
    // Sizes left as they were shown keep their exact value.
    if (m_dWidth != m_dWidthShown)
        s.CustomPaperWidth = m_dWidth * unit;
    // Checked apart from the width, so changing one side leaves the other side's stored value
    // alone.
    if (m_dHeight != m_dHeightShown)
        s.CustomPaperHeight = m_dHeight * unit;
    s.DefaultPaper = m_nDefaultPaper;
    s.UseDefaultPaper = m_bUseDefaultPaper;
    for (std::size_t i = 0; i < m_checks.size(); ++i) {
        BOOL checked = FALSE;
        // A row whose state cannot be read keeps its setting. Otherwise the same comparison as in
        // OnInitDialog turns the check back: a checked "Disable Clipping" stores AllowClipping 0.
        if (m_pTree->GetCheckBox(m_checks[i], checked))
            s.*kChecks[i].setting = (checked != 0) != kChecks[i].inverted ? 1 : 0;
    }
    const QString pen = m_pTree->GetEditText(m_pPenWidth);
    // Compares the text, not the number: in inches, rereading an untouched 0.014 would turn 0.35
    // mm into 0.3556 mm.
    if (pen != m_szPenWidthShown) {
        const double width = qx::markupui::ReadNumber(pen);
        s.HpglDefaultPenWidth = m_bMetric ? width : width * 25.4;
    }
    s.ArcResolution = m_nArcResolution;
}

} // namespace qx::options
