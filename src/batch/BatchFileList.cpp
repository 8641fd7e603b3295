/*
 * Builds the file list part of a batch dialog: a group box with a sortable list and its buttons,
 * the panel layout around it, and helpers for making controls. The rows of the list widget are the
 * working copy; adding, removing, moving, loading and saving all act on them. TakeFiles copies the
 * rows into m_files, and GetFile answers from that copy, so a dialog has to call TakeFiles before
 * its files are read by index. The constructor makes the group but gives the dialog no layout;
 * LayOut does that once the lower panels exist. Folders of added and taken files go into
 * theSettings as the next starting folder.
 */
#include "batch/BatchFileList.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "batch/BatchList.h"
#include "platform/Prompt.h"
#include "util/PathHelpers.h"
#include "util/controls/BrowseEdit.h"
#include "util/controls/GetFolderControl.h"
#include "util/controls/QXCFileDialog.h"
#include "util/controls/SortListCtrl.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::batch {

namespace {

// The full path sits under this role on the name column of each row; GetRows reads it back from
// there.
constexpr int kPathRole = Qt::UserRole;

// Text and pattern alternate between bars; QtFilter turns such a string into the form QFileDialog
// takes.
const QString kFilterBatchSave = QStringLiteral("Batch List (*.qbl)|*.qbl||");
const QString kFilterBatchLoad =
    QStringLiteral("Batch List (*.qbl)|*.qbl|Project Files (*qpr)|*.qpr|All Files (*.*)|*.*||");

// The list's columns: heading, share of the list's width in twentieths, sort type.
struct LISTCOLUMN {
    const char* heading;
    int twentieths;
    int sortType;
};
// The shares add up to 19 of 20, so the columns leave one twentieth of the width free. The order
// must match the kCol indices that InsertFile writes its cells by.
constexpr LISTCOLUMN kColumns[BatchListDialog::kColumnCount] = {
    {"File Name", 4, 2}, {"Ext.", 2, 2}, {"Location", 6, 2}, {"Date", 4, 3}, {"Size", 3, 1}};
constexpr int kListMinimumWidth = 560;

using qx::util::WithoutTrailingSlash;

} // namespace

QPushButton* Button(const QString& text, const char* id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take Enter away from Start.
    button->setAutoDefault(false);
    return button;
}

QCheckBox* Check(const QString& text, const char* id, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(id));
    return box;
}

CBCGPMyEdit* PathEdit(BOOL open, const char* id, const QString& title, const QString& filter,
                      const QString& extension, QWidget* parent)
{
    auto* edit = new CBCGPMyEdit(parent);
    edit->setObjectName(QLatin1String(id));
    edit->EnableFileBrowseButton(extension, filter);
    edit->SetOpenFileDialog(open);
    edit->SetDialogTitle(title);
    return edit;
}

// Qt expects ";;" between name filters.
QString QtFilter(const QString& filter)
{
    return QXCFileDialog::FilterEntries(filter).join(QStringLiteral(";;"));
}

BatchListDialog::BatchListDialog(const QString& title, const QString& moveDownLabel, const QString& saveLabel,
                                 const QString& helpTopic, QWidget* parent)
    : QDialog(parent)
{
    m_pFiles = new QGroupBox(title, this);
    m_pList = new CSortListCtrl(m_pFiles);
    m_pList->setObjectName(QStringLiteral("1152"));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setMinimumSize(kListMinimumWidth, 200);
    m_pList->SetColumnCount(kColumnCount);
    const RECT rect{0, 0, kListMinimumWidth, 200};
    COLUMNINFO column;
    column.widthDenominator = 20;
    for (const LISTCOLUMN& c : kColumns) {
        column.heading = QString::fromLatin1(c.heading);
        column.widthNumerator = c.twentieths;
        column.sortType = c.sortType;
        m_pList->AddColumn(&column, &rect);
    }
    auto* listButtons = new QVBoxLayout;
    QPushButton* add = Button(QStringLiteral("&Add Files..."), "1333", m_pFiles);
    QPushButton* remove = Button(QStringLiteral("&Remove"), "1155", m_pFiles);
    QPushButton* up = Button(QStringLiteral("Move &Up"), "1406", m_pFiles);
    QPushButton* down = Button(moveDownLabel, "1407", m_pFiles);
    QPushButton* load = Button(QStringLiteral("&Load..."), "1156", m_pFiles);
    QPushButton* save = Button(saveLabel, "1157", m_pFiles);
    for (QPushButton* b : {add, remove, up, down, load, save})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto* filesLayout = new QHBoxLayout(m_pFiles);
    filesLayout->addWidget(m_pList, 1);
    filesLayout->addLayout(listButtons);
    connect(add, &QPushButton::clicked, this, &BatchListDialog::OnAddFiles);
    connect(remove, &QPushButton::clicked, this, &BatchListDialog::RemoveSelected);
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(load, &QPushButton::clicked, this, &BatchListDialog::OnLoad);
    connect(save, &QPushButton::clicked, this, &BatchListDialog::OnSave);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // The frame is looked up at each key press, and without one the key does nothing. The topic is
    // captured by value because the constructor's argument may be gone by then.
    connect(help, &QShortcut::activated, this, [this, helpTopic] {
        if (qx::docview::CFrameServices* frame = qx::docview::Frame())
            frame->ShowHelpTopic(this, helpTopic);
    });
}

BatchListDialog::~BatchListDialog() = default;

// Reads the copy made by TakeFiles, not the visible rows. On FALSE the caller's path is left as it
// was.
BOOL BatchListDialog::GetFile(int index, QString& path) const
{
    if (index < 0 || index >= GetFileCount())
        return FALSE;
    path = m_files[static_cast<std::size_t>(index)];
    return TRUE;
}

// Inserts one row; a negative row or one past the end appends. The last dot splits the name:
// "plan.v2.plt" shows as "plan.v2" and "plt". A file that is missing or can't be opened still gets
// its row, with date and size left empty.
void BatchListDialog::InsertFile(int row, const QString& path)
{
    auto* item = new QTreeWidgetItem;
    // The row keeps the path it was given: rebuilding it from the cells would turn a name
    // without extension into "name.".
    item->setData(kColName, kPathRole, path);
    const QString name = qx::util::FindFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    item->setText(kColName, dot < 0 ? name : name.left(dot));
    if (dot >= 0)
        item->setText(kColExt, name.mid(dot + 1));
    item->setText(kColLocation, qx::util::GetFolderPart(path));
    QFile file(path);
    const QFileInfo info(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly)) {
        QDateTime created = info.birthTime();
        // Not every file system records a creation time; the modification time stands in for it.
        // The result is shown in UTC, not local time.
        if (!created.isValid())
            created = info.lastModified();
        created = created.toUTC();
        const QLocale locale = QLocale::system();
        item->setText(kColDate, locale.toString(created.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
                                    locale.toString(created.time(), QLocale::ShortFormat));
        item->setText(kColSize, QString::number(info.size()));
    }
    const int count = m_pList->topLevelItemCount();
    m_pList->insertTopLevelItem(row < 0 || row > count ? count : row, item);
}

// Paths in the order the rows are shown, which is also the order SaveList writes and TakeFiles
// keeps.
std::vector<QString> BatchListDialog::GetRows() const
{
    std::vector<QString> rows;
    rows.reserve(static_cast<std::size_t>(m_pList->topLevelItemCount()));
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        rows.push_back(m_pList->topLevelItem(i)->data(kColName, kPathRole).toString());
    return rows;
}

// Appends the files without looking for duplicates, so a path listed twice gives two rows. The
// folder of the first file is remembered; a bare name has none and leaves the setting alone.
void BatchListDialog::AddFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    const QString folder = qx::util::GetFolderPart(files.front());
    if (!folder.isEmpty())
        theSettings.LastBatchPath = WithoutTrailingSlash(folder);
    for (const QString& file : files)
        InsertFile(m_pList->topLevelItemCount(), file);
}

void BatchListDialog::RemoveSelected()
{
    // Deleting an item also takes it out of its tree; the loop is unaffected because selectedItems
    // returns a separate list of pointers.
    for (QTreeWidgetItem* item : m_pList->selectedItems())
        delete item;
}

// Moves only the topmost selected row by one place and leaves it as the sole selection. With rows
// 2 and 4 selected and a step of 1, row 2 goes to 3 and row 4 is merely deselected.
void BatchListDialog::MoveSelected(int step)
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    int first = m_pList->topLevelItemCount();
    // selectedItems promises no row order, so the smallest index is searched for.
    for (QTreeWidgetItem* item : selected)
        first = std::min(first, m_pList->indexOfTopLevelItem(item));
    const int target = first + step;
    if (target < 0 || target >= m_pList->topLevelItemCount())
        return;
    // Taking the item out shifts later rows up by one, so inserting at first + 1 puts it just
    // below its former neighbour. Between the two calls no tree owns the item.
    QTreeWidgetItem* item = m_pList->takeTopLevelItem(first);
    m_pList->insertTopLevelItem(target, item);
    m_pList->clearSelection();
    item->setSelected(true);
    m_pList->setCurrentItem(item);
}

// The paths are read into a local vector first, so a failed read keeps the present rows; a
// successful one replaces them all.
BOOL BatchListDialog::LoadList(const QString& path)
{
    std::vector<QString> paths;
    if (!ReadBatchList(path, paths))
        return FALSE;
    m_pList->clear();
    for (const QString& file : paths)
        InsertFile(m_pList->topLevelItemCount(), file);
    return TRUE;
}

BOOL BatchListDialog::SaveList(const QString& path) const
{
    return WriteBatchList(path, GetRows()) ? TRUE : FALSE;
}

void BatchListDialog::LayOut(QWidget* left, QWidget* right, const QString& cancelText)
{
    auto* start = new QPushButton(QStringLiteral("&Start"), this);
    start->setObjectName(QStringLiteral("1"));
    start->setDefault(true);
    auto* cancel = Button(cancelText, "2", this);
    // accept is virtual, so Start runs the override of the actual dialog, such as CBatchConvert's.
    connect(start, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancel);

    auto* lower = new QHBoxLayout;
    lower->addWidget(left, 1);
    lower->addWidget(right, 1);
    auto* layout = new QVBoxLayout(this);
    // Only the file group has a stretch factor, so extra height goes to the list.
    layout->addWidget(m_pFiles, 1);
    layout->addLayout(lower);
    layout->addLayout(buttons);
}

// Sets each visible column to its share, counting the list as at least 560 wide. At 800 the
// columns become 160, 80, 240, 160 and 120. Multiplying before dividing matters in whole numbers:
// 4 / 20 alone would be 0.
void BatchListDialog::SizeColumns()
{
    const int width = std::max(m_pList->viewport()->width(), kListMinimumWidth);
    for (int c = 0; c < kColumnCount; ++c)
        if (const COLUMNINFO* info = m_pList->GetColumnInfo(c); info && info->visible)
            m_pList->setColumnWidth(c, width * info->widthNumerator / info->widthDenominator);
}

// Later changes to the rows don't reach m_files until this runs again. An empty list empties
// m_files too but keeps the remembered folder, which otherwise comes from the last file, not the
// first as in AddFiles.
void BatchListDialog::TakeFiles()
{
    m_files = GetRows();
    if (m_files.empty())
        return;
    const QString folder = qx::util::GetFolderPart(m_files.back());
    if (!folder.isEmpty())
        theSettings.LastBatchPath = WithoutTrailingSlash(folder);
}

void BatchListDialog::OnAddFiles()
{
    QString filter;
    theSettings.BuildOpenFilter(filter);
    QFileDialog dialog(this, QString(), theSettings.LastBatchPath, QtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = dialog.nameFilters();
    // LastFileType counts from 1: a value of 3 picks filters[2]. Zero or a number past the end
    // leaves the dialog's own first choice.
    if (theSettings.LastFileType > 0 && theSettings.LastFileType <= filters.size())
        dialog.selectNameFilter(filters[theSettings.LastFileType - 1]);
    if (dialog.exec() == QDialog::Accepted)
        AddFiles(dialog.selectedFiles());
}

void BatchListDialog::OnLoad()
{
    QFileDialog dialog(this, QString(), QString(), QtFilter(kFilterBatchLoad));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("qbl"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LoadList(dialog.selectedFiles().front());
}

void BatchListDialog::OnSave()
{
    QFileDialog dialog(this, QString(), QString(), QtFilter(kFilterBatchSave));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "jobs" is saved as "jobs.qbl".
    dialog.setDefaultSuffix(QStringLiteral("qbl"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    if (!SaveList(path))
        qx::ShowMessage(QStringLiteral("Can't create or overwrite file. File is probably opened by another "
                                       "application."),
                        QStringLiteral("Quorvex Error"), qx::PromptIcon::Warning);
}

} // namespace qx::batch
