/*
 * Builds a settings page from a few fixed controls and a tree whose rows come from one table, and
 * moves the values between them and m_v. OnInitDialog creates the widgets, has BuildTree fill the
 * tree and then loads the values through Bindings. The table kRows and the vector m_rows run in
 * parallel: a row has the same index in both, and m_rows holds null where no item was made. OnOK
 * reads the bound values back and then looks at the radio rows itself, because Bindings leaves
 * them out.
 */
#include "frame/options/AdvancedSettings.h"

#include "markup/ui/ElementPage.h"
#include "markup/ui/UpDownButtons.h"
#include "platform/Format.h"
#include "util/controls/TreeOptionsCtrl.h"
#include "util/controls/TreeOptionsEditors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::options {

using qx::markupui::Named;
using V = CAdvancedSettings::VALUES;

namespace {

// BuildTree picks the insert call by this kind and Bindings the type of binding; groups and radios
// get no binding.
enum class Row { Group, Check, Edit, Color, Radio };

// One row of the tree: depth 0 at the root, 1 under the last group of depth 0, 2 under the last
// group of depth 1. A radio row's `index` is the value it stands for.
struct ADVANCEDROW {
    // Must stay within 0 to 2, as BuildTree keeps three places for open groups.
    int depth;
    Row kind;
    const char* label;
    // Read for groups, edits and colors; the check and radio inserts take no image.
    int image = 0;
    // Dereferenced without a null test for checks, edits and radios, so those rows must set it; a
    // color row sets `color` instead.
    int V::*value = nullptr;
    COLORREF V::*color = nullptr;
    int index = 0;
    bool explorerOnly = false;
};

// A group must stand before its rows, since BuildTree hangs a row under the latest group one level
// up. The initializers are positional: a color row writes nullptr for `value` to reach `color`,
// and the explorer row fills in nullptr and 0 to reach its last flag.
const ADVANCEDROW kRows[] = {
    {0, Row::Group, "Measurement Settings", 6},
    {1, Row::Edit, "Snap Box Size (in pixels):  ", 7, &V::snapBoxSize},
    {1, Row::Check, "Show Measure Report Dialog", 0, &V::showMeasureReport},
    {1, Row::Check, "Show Measure Results in Tooltip", 0, &V::measureTooltip},
    {1, Row::Check, "Use Hatching for Area Measurement", 0, &V::areaHatching},
    {0, Row::Group, "Display Settings", 18},
    {1, Row::Check, "Optimized Redraw", 0, &V::optimizedRedraw},
    {1, Row::Group, "Raster Image Display Settings", 1},
    {2, Row::Check, "Anti-Aliase Raster Images", 0, &V::antiAlias},
    {2, Row::Check, "Transparent Raster Images", 0, &V::transparentRaster},
    {1, Row::Group, "Compare Settings", 19},
    {2, Row::Color, "Background Color", 0, nullptr, &V::compareBackColor},
    {2, Row::Color, "Overlay Color", 0, nullptr, &V::compareOverlayColor},
    {0, Row::Group, "User Interface Settings", 3},
    {1, Row::Check, "Enable MDI Tabs", 0, &V::mdiTabs},
    {1, Row::Check, "Zoom and Pan with Mouse Wheel", 0, &V::wheelZoomPan},
    {1, Row::Check, "Stay Centered when Zooming using Mouse Wheel", 0, &V::wheelZoomCentered},
    {1, Row::Check, "Filled Zoom Window Rectangle", 0, &V::filledZoomWindow},
    {1, Row::Check, "Create Thumbnails in Page Bar", 0, &V::pageThumbnails},
    {0, Row::Group, "Application Settings", 0},
    {1, Row::Check, "Allow Only One Instance of Application", 0, &V::singleInstance},
    {1, Row::Check, "Enable Internal File and Folder Explorer", 0, &V::allowExplorer, nullptr, 0, true},
    {1, Row::Check, "Remember Last Used Printer", 0, &V::rememberPrinter},
    {1, Row::Check, "Use Raster Image Processor when Printing", 0, &V::printRip},
    {1, Row::Edit, "Maximum memory usage for Raster Image Processor (MB)", 12, &V::ripMemoryLimit},
    {1, Row::Group, "Clipboard Format to use for Copy Operation", 2},
    {2, Row::Radio, "Bitmap", 0, &V::clipboardFormat, nullptr, 0},
    {2, Row::Radio, "Metafile", 0, &V::clipboardFormat, nullptr, 1},
    {2, Row::Radio, "Both", 0, &V::clipboardFormat, nullptr, 2},
};

} // namespace

CAdvancedSettings::CAdvancedSettings(bool explorerAvailable, QWidget* parent)
    : COptionPage("196", QStringLiteral("Advanced"), QStringLiteral("advanced.htm"), parent),
      m_bExplorerAvailable(explorerAvailable)
{
}

void CAdvancedSettings::OnInitDialog()
{
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* minimize = Named(new QCheckBox(QStringLiteral("Minimize &Redraws"), this), "1074");
    grid->addWidget(minimize, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Max Size of Bitmap:"), this), 1, 0);
    grid->addWidget(Named(new QLineEdit(this), "1150"), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("MB"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Detail Magnifier Scale:"), this), 2, 0);
    auto* scale = Named(new QLineEdit(this), "1200");
    auto* spin = qx::markupui::NewSpinButtons("1201", this);
    grid->addWidget(qx::markupui::WithSpin(scale, spin, this), 2, 1);
    grid->addWidget(Named(new QCheckBox(QStringLiteral("Relative to &Active Scale"), this), "1203"), 2, 2);
    column->addLayout(grid);
    m_pTree = NewOptionsTree(this);
    column->addWidget(m_pTree, 1);

    // The arrows do not change the edit by themselves here; the step goes through the page, which
    // holds the number.
    connect(spin, &qx::markupui::CUpDownButtons::Stepped, this,
            [this](int direction) { OnMagnifierStep(direction); });
    connect(minimize, &QCheckBox::toggled, this,
            [this](bool on) { findChild<QLineEdit*>(QStringLiteral("1150"))->setEnabled(on); });
    // The tree comes first: Bindings skips rows without an item, so an earlier UpdateData would
    // leave the edit and color rows unfilled.
    BuildTree();
    UpdateData(FALSE);
    // A check box emits toggled only on a change. If it starts unchecked and the loaded value is
    // 0, no signal comes, so the edit's state is set once by hand.
    findChild<QLineEdit*>(QStringLiteral("1150"))->setEnabled(minimize->isChecked());
}

// Walks the table once and remembers the open group of each depth, so a row finds its parent at
// groups[depth - 1]. Needs m_pTree to exist.
void CAdvancedSettings::BuildTree()
{
    qx::util::CTreeOptionsCtrl& tree = *m_pTree;
    QTreeWidgetItem* groups[3] = {};
    // Starts with null in every place, so the rows skipped below need no further mark.
    m_rows.assign(std::size(kRows), nullptr);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const ADVANCEDROW& row = kRows[i];
        if (row.explorerOnly && !m_bExplorerAvailable)
            continue;
        QTreeWidgetItem* parent = row.depth > 0 ? groups[row.depth - 1] : nullptr;
        // A group that could not be made takes its rows with it.
        if (row.depth > 0 && !parent)
            continue;
        const QString label = QString::fromLatin1(row.label);
        QTreeWidgetItem* item = nullptr;
        switch (row.kind) {
        case Row::Group:
            item = tree.InsertGroup(label, row.image, parent);
            groups[row.depth] = item;
            // Forgets the deeper groups of the previous branch. When "User Interface Settings"
            // opens at depth 0, "Compare Settings" is cleared from groups[1], so a later row of
            // depth 2 cannot land under it.
            std::fill(groups + row.depth + 1, std::end(groups), nullptr);
            break;
        case Row::Check:
            item = tree.InsertCheckBox(label, parent, m_v.*row.value);
            break;
        case Row::Edit:
            // No value is given here, unlike for checks and radios; the text arrives with
            // UpdateData(FALSE).
            item = tree.InsertItem(label, row.image, parent);
            tree.AddEditBox(item, &qx::util::CTreeOptionsEdit::Class);
            break;
        case Row::Color:
            item = tree.InsertItem(label, row.image, parent);
            tree.AddColorSelector(item, &qx::util::CTreeOptionsBrowseButton::Class);
            break;
        case Row::Radio:
            // With clipboardFormat 1, "Metafile" starts checked and its two neighbors do not. This
            // is where the radios get their state, as they have no binding.
            item = tree.InsertRadioButton(label, parent, m_v.*row.value == row.index);
            break;
        }
        m_rows[i] = item;
    }
    tree.expandAll();
    tree.scrollToTop();
}

// The bindings hold addresses inside m_v, so they are good only as long as the page lives. Before
// BuildTree has run, m_rows is empty and just the four fixed controls are returned.
std::vector<qx::util::OPTIONBINDING> CAdvancedSettings::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    std::vector<B> rows = {
        {1074, B::kCheck, &m_v.minimizeRedraws},
        {1150, B::kInteger, &m_v.maxBitmapSize, 1, 512},
        {1200, B::kNumber, &m_v.magnifierScale},
        {1203, B::kCheck, &m_v.magnifierRelative},
    };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const ADVANCEDROW& row = kRows[i];
        // A row that was not made has nothing to read, so its member keeps the value it was set
        // to.
        if (!m_rows[i])
            continue;
        // The tree rows share one control number and are told apart by the item passed last.
        if (row.kind == Row::Check)
            rows.push_back({1158, B::kTreeCheck, &(m_v.*row.value), 1, 0, m_rows[i]});
        else if (row.kind == Row::Edit)
            rows.push_back({1158, B::kTreeInt, &(m_v.*row.value), 1, 0, m_rows[i]});
        else if (row.kind == Row::Color)
            rows.push_back({1158, B::kTreeColor, &(m_v.*row.color), 1, 0, m_rows[i]});
    }
    return rows;
}

void CAdvancedSettings::OnOK()
{
    UpdateData(TRUE);
    // The first checked clipboard radio decides; none checked keeps the value.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        BOOL checked = FALSE;
        if (kRows[i].kind == Row::Radio && m_rows[i] && m_pTree->GetRadioButton(m_rows[i], checked) &&
            checked) {
            m_v.clipboardFormat = kRows[i].index;
            break;
        }
    }
}

void CAdvancedSettings::OnMagnifierStep(int direction)
{
    // Zero counts as a step down, since the test is for a positive direction.
    double scale = m_v.magnifierScale + (direction > 0 ? 0.5 : -0.5);
    // From 0.5 a step down gives 0.0, which is turned back into 0.5, so the arrows cannot bring
    // the scale to zero.
    if (scale <= 0.0)
        scale = 0.5;
    if (scale >= 10.0)
        scale = 10.0;
    // Stored as well as shown, so the next step goes on from this number: 1.5, 2, 2.5.
    m_v.magnifierScale = scale;
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("1200")))
        edit->setText(qx::CFormatQ("%.15g", scale));
}

} // namespace qx::options
