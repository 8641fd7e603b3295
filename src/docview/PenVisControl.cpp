/*
 * Lets the user switch pens on and off in a list and exchange that choice with a text file.
 * SetPens copies the caller's rows into the dialog and has to come before DoModal, which builds
 * the list from them; GetPens copies them back afterwards. The buttons change the private rows
 * first and then rebuild the list, so list item i stands for row i. These edits take effect at
 * once and Cancel does not undo them, so a caller has to check DoModal's result before fetching
 * the rows.
 */
#include "docview/PenVisControl.h"

#include "app/ReplaceFile.h"
#include "docview/FrameServices.h"
#include "util/controls/QXCFileDialog.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "util/PenControlFile.h"
#include "util/TextFileLines.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <new>

namespace {

const QString kFilter = QStringLiteral("Pen Control file (*.qpc)|*.qpc|All Files (*.*)|*.*||");
constexpr const char* kHeader = "Quorvex Pen Control v.2.0";
// Lines longer than this carry nothing a pen control file writes; the rest is dropped.
constexpr qint64 kMaxLine = 255;

} // namespace

namespace qx::docview {

// Any nonzero visible value is written as 1. Rows {1, 1} and {3, 0} give the header line, "Pens:
// 2", the column titles, then "1" and "3" with a tab before their "1" and "0".
bool WritePenControlFile(const QString& path, std::span<const PENVISENTRY> rows)
{
    std::string text = CFormat("%s\nPens: %d\nPen\tVisible\n", kHeader, static_cast<int>(rows.size()));
    for (const PENVISENTRY& row : rows)
        text += CFormat("%d\t%d\n", row.pen, row.visible ? 1 : 0);
    return qx::app::ReplaceFileContents(path, QByteArray(text.data(), qsizetype(text.size())));
}

// Rows are changed only once the header and the count line have been accepted, which is why every
// false return leaves them alone. Pens missing from the file keep their state, and pens unknown to
// the rows are ignored, so true does not mean that a row changed.
bool ReadPenControlRows(const QString& path, std::span<PENVISENTRY> rows)
{
    QFile file(path);
    if (!qx::util::OpenRegularFile(file))
        return false;
    QByteArray line;
    // The header text may stand anywhere in the first line, so extra text around it does not make
    // the file unreadable.
    if (!qx::util::ReadTextLine(file, kMaxLine, line) || !line.contains(kHeader))
        return false;
    if (!qx::util::ReadTextLine(file, kMaxLine, line))
        return false;
    const QList<QByteArray> countFields = qx::util::PenControlFields(line);
    int count = 0;
    if (countFields.size() < 2 || !qx::util::ReadPenControlInt(countFields[1], count))
        return false;
    qx::util::ReadTextLine(file, kMaxLine, line); // the column titles
    // The count is only an upper bound: the file's end stops the reading.
    for (int i = 0; i < count && qx::util::ReadTextLine(file, kMaxLine, line); ++i) {
        const QList<QByteArray> fields = qx::util::PenControlFields(line);
        int pen = 0;
        int value = 0;
        // A skipped line still uses up one of the counted lines: with a count of 3 and one
        // malformed line, at most two entries are applied.
        if (fields.size() < 2 || !qx::util::ReadPenControlInt(fields[0], pen) ||
            !qx::util::ReadPenControlInt(fields[1], value))
            continue;
        for (PENVISENTRY& row : rows)
            if (row.pen == pen) {
                row.visible = value != 0 ? 1 : 0;
                break;
            }
    }
    return true;
}

} // namespace qx::docview

CPenVisControl::CPenVisControl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("168"));
    setWindowTitle(QStringLiteral("Pen Visibility Control"));
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("1190"));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setMinimumSize(200, 240);
    m_pList->setHeaderHidden(true);

    auto* side = new QVBoxLayout;
    // Buttons appear in the order of these calls, since each one is appended to the side column.
    const auto addButton = [this, side](const char* text, const char* id, void (CPenVisControl::*slot)()) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::fromLatin1(id));
        connect(button, &QPushButton::clicked, this, slot);
        side->addWidget(button);
        return button;
    };
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    side->addWidget(ok);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    side->addWidget(cancel);
    side->addSpacing(10);
    addButton("All &On", "1191", &CPenVisControl::OnAllOn);
    addButton("&All Off", "1192", &CPenVisControl::OnAllOff);
    addButton("O&n", "1193", &CPenVisControl::OnOn);
    addButton("&Toggle", "1194", &CPenVisControl::OnToggle);
    addButton("O&ff", "1195", &CPenVisControl::OnOff);
    side->addSpacing(10);
    addButton("&Load...", "1164", &CPenVisControl::OnLoad);
    addButton("&Save...", "4", &CPenVisControl::OnSave);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(side);

    // The clicked item is not passed on: the toggle works through the selection, so a double click
    // does the same as the Toggle button.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { SetSelected(-1); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [this] {
        if (qx::docview::CFrameServices* frame = qx::docview::Frame())
            frame->ShowHelpTopic(this, QStringLiteral("penvis.htm"));
    });
}

CPenVisControl::~CPenVisControl() = default;

// On a bad argument the earlier rows stay; when memory runs out they are gone and the count is 0,
// so that no loop runs over a null array.
HRESULT CPenVisControl::SetPens(int count, const PENVISENTRY* rows)
{
    if (count < 0 || (count > 0 && !rows))
        return E_INVALIDARG;
    // The extra element keeps the request above zero. An empty pen set still gets an array, and
    // the other methods take a null m_pRows to mean that no rows were set.
    m_pRows.reset(new (std::nothrow) PENVISENTRY[static_cast<std::size_t>(count) + 1]);
    if (!m_pRows) {
        m_nCount = 0;
        return E_OUTOFMEMORY;
    }
    std::copy(rows, rows + count, m_pRows.get());
    m_nCount = count;
    return S_OK;
}

void CPenVisControl::GetPens(int count, PENVISENTRY* rows)
{
    if (!m_pRows || count <= 0 || !rows)
        return;
    // Never more than the dialog holds.
    count = std::min(count, m_nCount);
    std::copy(m_pRows.get(), m_pRows.get() + count, rows);
    m_nCount = count;
}

void CPenVisControl::OnInitDialog()
{
    if (!m_pRows)
        return;
    m_pList->setHeaderHidden(false);
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Pen"), QStringLiteral("State")});
    // Before the first layout the list can be narrower than its minimum, so the larger of the two
    // is shared out: a width of 200 gives columns of 120 and 60.
    const int width = std::max(m_pList->width(), m_pList->minimumWidth());
    m_pList->setColumnWidth(0, width * 60 / 100);
    m_pList->setColumnWidth(1, width * 30 / 100);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->header()->setSectionsMovable(true);
    FillPenList();
}

int CPenVisControl::DoModal()
{
    OnInitDialog();
    return exec();
}

void CPenVisControl::FillPenList()
{
    // The selection survives a refill, so that On, Off and Toggle can follow one another.
    QList<int> selected;
    // Positions are kept rather than item pointers, because clear() deletes the items. They stay
    // valid because the refill adds the rows in the same order.
    for (QTreeWidgetItem* item : m_pList->selectedItems())
        selected.append(m_pList->indexOfTopLevelItem(item));
    m_pList->clear();
    for (int i = 0; i < m_nCount; ++i) {
        const PENVISENTRY& row = m_pRows[static_cast<std::size_t>(i)];
        // Constructing the item with the list as parent appends it there, which has to happen
        // before setSelected can take effect.
        auto* item =
            new QTreeWidgetItem(m_pList, {qx::CFormatQ("Pen %d", row.pen),
                                          row.visible ? QStringLiteral("On") : QStringLiteral("Off")});
        item->setSelected(selected.contains(i));
    }
}

void CPenVisControl::SetAll(int visible)
{
    for (int i = 0; i < m_nCount; ++i)
        m_pRows[static_cast<std::size_t>(i)].visible = visible;
    FillPenList();
}

void CPenVisControl::SetSelected(int visible)
{
    for (QTreeWidgetItem* item : m_pList->selectedItems()) {
        const int i = m_pList->indexOfTopLevelItem(item);
        if (i < 0 || i >= m_nCount)
            continue;
        PENVISENTRY& row = m_pRows[static_cast<std::size_t>(i)];
        // Toggling treats any nonzero state as on, so it turns to 0, and 0 turns to 1.
        row.visible = visible < 0 ? (row.visible ? 0 : 1) : visible;
    }
    FillPenList();
}

void CPenVisControl::OnLoad()
{
    QXCFileDialog dialog(true, QStringLiteral("qpc"), QString(), QXCFileDialog::kHideReadOnly, kFilter, this);
    if (dialog.DoModal() != QDialog::Accepted || !m_pRows)
        return;
    qx::docview::ReadPenControlRows(dialog.GetPathName(),
                                    std::span(m_pRows.get(), static_cast<std::size_t>(m_nCount)));
    FillPenList();
}

void CPenVisControl::OnSave()
{
    QXCFileDialog dialog(false, QStringLiteral("qpc"), QString(),
                         QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt, kFilter, this);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Without rows the span is empty, and the file is written with "Pens: 0" and no entries.
    const std::span<const PENVISENTRY> rows(m_pRows.get(), m_pRows ? static_cast<std::size_t>(m_nCount) : 0);
    if (!qx::docview::WritePenControlFile(dialog.GetPathName(), rows))
        qx::ShowMessage(
            QStringLiteral("The pen control file could not be saved to %1.").arg(dialog.GetPathName()),
            windowTitle(), qx::PromptIcon::Error);
}
