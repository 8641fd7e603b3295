#include "batch/BatchConvert.h"

#include "app/Settings.h"
#include "app/gui/QuorvexApp.h"
#include "batch/BatchList.h"
#include "batch/FolderEdit.h"
#include "batch/MergedConversion.h"
#include "batch/NewFolder.h"
#include "platform/Prompt.h"
#include "util/PathHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kSortRole = Qt::UserRole + 1;

const QString kFilterBatchSave = QStringLiteral("Batch List (*.qbl)|*.qbl||");
const QString kFilterBatchLoad =
    QStringLiteral("Batch List (*.qbl)|*.qbl|Project Files (*qpr)|*.qpr|All Files (*.*)|*.*||");
const QString kFilterPenTable = QStringLiteral("Pen Table (*.qpt)|*.qpt|All Files (*.*)|*.*||");
const QString kFilterPenControl = QStringLiteral("Pen Control file (*.qpc)|*.qpc|All Files (*.*)|*.*||");
const QString kFilterAll = QStringLiteral("All Files (*.*)|*.*||");
const QStringList kBitsPerPixel = {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("8"),
                                   QStringLiteral("24")};

// A list row that sorts its date and size columns by value, the others by text.
class FileItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == CBatchConvert::kColDate)
            return data(column, kSortRole).toDateTime() < other.data(column, kSortRole).toDateTime();
        if (column == CBatchConvert::kColSize)
            return data(column, kSortRole).toLongLong() < other.data(column, kSortRole).toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

QPushButton* Button(const QString& text, const char* id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(id));
    button->setAutoDefault(false);
    return button;
}

QCheckBox* Check(const QString& text, const char* id, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(id));
    return box;
}

qx::batch::FolderEdit* PathEdit(qx::batch::FolderEdit::Mode mode, const char* id, const QString& title,
                                const QString& filter, const QString& extension, QWidget* parent)
{
    auto* edit = new qx::batch::FolderEdit(mode, parent);
    edit->setObjectName(QLatin1String(id));
    edit->SetDialogTitle(title);
    edit->SetFilter(filter);
    edit->SetDefaultExtension(extension);
    return edit;
}

} // namespace

CBatchConvert::CBatchConvert(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("162"));
    setWindowTitle(QStringLiteral("Batch Conversion"));

    auto* files = new QGroupBox(QStringLiteral("Files to Convert"), this);
    m_pList = new QTreeWidget(files);
    m_pList->setObjectName(QStringLiteral("1152"));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Ext."), QStringLiteral("Location"),
                              QStringLiteral("Date"), QStringLiteral("Size")});
    m_pList->setMinimumSize(560, 200);
    m_pList->header()->setSectionsClickable(true);
    m_pList->header()->setSortIndicatorShown(false);
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A second click on the same column turns the order round.
        const bool again = m_pList->header()->isSortIndicatorShown() && m_pList->sortColumn() == column;
        const Qt::SortOrder order = again && m_pList->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        m_pList->header()->setSortIndicatorShown(true);
        m_pList->sortItems(column, order);
    });
    auto* listButtons = new QVBoxLayout;
    QPushButton* add = Button(QStringLiteral("&Add Files..."), "1333", files);
    QPushButton* remove = Button(QStringLiteral("&Remove"), "1155", files);
    QPushButton* up = Button(QStringLiteral("Move &Up"), "1406", files);
    QPushButton* down = Button(QStringLiteral("Move &Down"), "1407", files);
    QPushButton* load = Button(QStringLiteral("&Load..."), "1156", files);
    QPushButton* save = Button(QStringLiteral("&Save..."), "1157", files);
    for (QPushButton* b : {add, remove, up, down, load, save})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto* filesLayout = new QHBoxLayout(files);
    filesLayout->addWidget(m_pList, 1);
    filesLayout->addLayout(listButtons);
    connect(add, &QPushButton::clicked, this, &CBatchConvert::OnAddFiles);
    connect(remove, &QPushButton::clicked, this, &CBatchConvert::RemoveSelected);
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(load, &QPushButton::clicked, this, &CBatchConvert::OnLoad);
    connect(save, &QPushButton::clicked, this, &CBatchConvert::OnSave);

    auto* output = new QGroupBox(QStringLiteral("Output Options"), this);
    auto* out = new QGridLayout(output);
    m_pFormat = new QComboBox(output);
    m_pFormat->setObjectName(QStringLiteral("1149"));
    m_pExtension = new QLineEdit(output);
    m_pExtension->setObjectName(QStringLiteral("1245"));
    m_pExtension->setMaximumWidth(80);
    m_pUseOriginalFolder = Check(QStringLiteral("&Use Original Folder"), "1453", output);
    m_pOutputFolderLabel = new QLabel(QStringLiteral("Output Folder:"), output);
    m_pOutputFolderLabel->setObjectName(QStringLiteral("1409"));
    m_pOutputFolder = PathEdit(qx::batch::FolderEdit::Folder, "1150", qx::batch::kTextSelectValidFolder, QString(),
                               QString(), output);
    m_pNewFolder = Button(QStringLiteral("&New Folder..."), "1151", output);
    m_pSingleFile = Check(QStringLiteral("Create Single &Multi Page File"), "1263", output);
    m_pOutputFile = PathEdit(qx::batch::FolderEdit::SaveFile, "1264", QStringLiteral("Save As Multi Page File"),
                             kFilterAll, QString(), output);
    out->addWidget(new QLabel(QStringLiteral("Format:"), output), 0, 0);
    out->addWidget(m_pFormat, 0, 1, 1, 2);
    out->addWidget(new QLabel(QStringLiteral("Extension:"), output), 1, 0);
    out->addWidget(m_pExtension, 1, 1);
    out->addWidget(m_pUseOriginalFolder, 2, 0, 1, 3);
    out->addWidget(m_pOutputFolderLabel, 3, 0);
    out->addWidget(m_pOutputFolder, 3, 1);
    out->addWidget(m_pNewFolder, 3, 2);
    out->addWidget(m_pSingleFile, 4, 0, 1, 3);
    out->addWidget(m_pOutputFile, 5, 0, 1, 3);
    out->setColumnStretch(1, 1);
    out->setRowStretch(6, 1);
    connect(m_pFormat, &QComboBox::currentIndexChanged, this, &CBatchConvert::OnFormatChanged);
    connect(m_pUseOriginalFolder, &QCheckBox::clicked, this, [this] {
        UpdateData(true);
        EnableControls();
    });
    connect(m_pSingleFile, &QCheckBox::clicked, this, &CBatchConvert::OnSingleFile);
    connect(m_pNewFolder, &QPushButton::clicked, this, &CBatchConvert::OnNewFolder);

    auto* options = new QGroupBox(QStringLiteral("Conversion Options"), this);
    auto* opt = new QGridLayout(options);
    m_pRotation = new QComboBox(options);
    m_pRotation->setObjectName(QStringLiteral("1452"));
    m_pRotation->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
    m_pDpi = new QLineEdit(options);
    m_pDpi->setObjectName(QStringLiteral("1246"));
    m_pDpi->setMaximumWidth(80);
    m_pBitsPerPixel = new QComboBox(options);
    m_pBitsPerPixel->setObjectName(QStringLiteral("1454"));
    m_pBitsPerPixel->addItems(kBitsPerPixel);
    m_pUsePenTable = Check(QStringLiteral("Use Pen &Table"), "1173", options);
    m_pPenTableFile = PathEdit(qx::batch::FolderEdit::OpenFile, "1159", QStringLiteral("Select Pen Table File To Use"),
                               kFilterPenTable, QStringLiteral("qpt"), options);
    m_pUsePenControl = Check(QStringLiteral("Use Pen &Control"), "1190", options);
    m_pPenControlFile = PathEdit(qx::batch::FolderEdit::OpenFile, "1160",
                                 QStringLiteral("Select Pen Control File To Use"), kFilterPenControl,
                                 QStringLiteral("qpc"), options);
    QPushButton* more = Button(QStringLiteral("More &Options..."), "1158", options);
    opt->addWidget(new QLabel(QStringLiteral("Rotation:"), options), 0, 0);
    opt->addWidget(m_pRotation, 0, 1);
    opt->addWidget(new QLabel(QStringLiteral("Dots per Inch:"), options), 1, 0);
    opt->addWidget(m_pDpi, 1, 1);
    opt->addWidget(new QLabel(QStringLiteral("Bits per Pixel:"), options), 2, 0);
    opt->addWidget(m_pBitsPerPixel, 2, 1);
    opt->addWidget(m_pUsePenTable, 3, 0, 1, 2);
    opt->addWidget(new QLabel(QStringLiteral("Pen Table File:"), options), 4, 0);
    opt->addWidget(m_pPenTableFile, 4, 1);
    opt->addWidget(m_pUsePenControl, 5, 0, 1, 2);
    opt->addWidget(new QLabel(QStringLiteral("Pen Control File:"), options), 6, 0);
    opt->addWidget(m_pPenControlFile, 6, 1);
    opt->addWidget(more, 7, 0, 1, 2, Qt::AlignLeft);
    opt->setColumnStretch(1, 1);
    connect(more, &QPushButton::clicked, this, &CBatchConvert::OnMoreOptions);

    auto* start = new QPushButton(QStringLiteral("&Start"), this);
    start->setObjectName(QStringLiteral("1"));
    start->setDefault(true);
    auto* cancel = Button(QStringLiteral("Cancel"), "2", this);
    connect(start, &QPushButton::clicked, this, &CBatchConvert::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancel);

    auto* lower = new QHBoxLayout;
    lower->addWidget(output, 1);
    lower->addWidget(options, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files, 1);
    layout->addLayout(lower);
    layout->addLayout(buttons);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] {
        if (CQuorvexApp* app = TheApp())
            app->ShowHelpTopic(this, QStringLiteral("batchconvert.htm"));
    });
}

CBatchConvert::~CBatchConvert() = default;

void CBatchConvert::SetRotation(int degrees)
{
    m_nRotationIndex = degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? 3 : 0;
}

BOOL CBatchConvert::GetFile(int index, QString& path) const
{
    if (index < 0 || index >= GetFileCount())
        return FALSE;
    path = m_files[static_cast<std::size_t>(index)];
    return TRUE;
}

BOOL CBatchConvert::RunBatchConversion(const PENTABLEENTRY* penTable, const std::int32_t* penVisible)
{
    if (m_files.empty())
        return TRUE;
    if (m_strOutputFile.isEmpty())
        return FALSE;
    qx::batch::MERGEJOB job;
    job.files = m_files;
    job.format = m_nFormat;
    job.output = m_strOutputFile;
    job.penTable = penTable;
    job.penVisible = penVisible;
    return qx::batch::RunMergedConversion(job);
}

// ---- the list ------------------------------------------------------------------------------

void CBatchConvert::InsertFile(int row, const QString& path)
{
    auto* item = new FileItem;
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
        if (!created.isValid())
            created = info.lastModified();
        created = created.toUTC();
        const QLocale locale = QLocale::system();
        item->setText(kColDate, locale.toString(created.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
                                    locale.toString(created.time(), QLocale::ShortFormat));
        item->setData(kColDate, kSortRole, created);
        item->setText(kColSize, QString::number(info.size()));
        item->setData(kColSize, kSortRole, info.size());
    }
    const int count = m_pList->topLevelItemCount();
    m_pList->insertTopLevelItem(row < 0 || row > count ? count : row, item);
}

std::vector<QString> CBatchConvert::GetRows() const
{
    std::vector<QString> rows;
    rows.reserve(static_cast<std::size_t>(m_pList->topLevelItemCount()));
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        rows.push_back(m_pList->topLevelItem(i)->data(kColName, kPathRole).toString());
    return rows;
}

void CBatchConvert::AddFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    const QString folder = qx::util::GetFolderPart(files.front());
    if (!folder.isEmpty())
        theSettings.LastBatchPath = qx::batch::WithoutTrailingSlash(folder);
    for (const QString& file : files)
        InsertFile(m_pList->topLevelItemCount(), file);
}

void CBatchConvert::RemoveSelected()
{
    for (QTreeWidgetItem* item : m_pList->selectedItems())
        delete item;
}

void CBatchConvert::MoveSelected(int step)
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    int first = m_pList->topLevelItemCount();
    for (QTreeWidgetItem* item : selected)
        first = std::min(first, m_pList->indexOfTopLevelItem(item));
    const int target = first + step;
    if (target < 0 || target >= m_pList->topLevelItemCount())
        return;
    QTreeWidgetItem* item = m_pList->takeTopLevelItem(first);
    m_pList->insertTopLevelItem(target, item);
    m_pList->clearSelection();
    item->setSelected(true);
    m_pList->setCurrentItem(item);
}

BOOL CBatchConvert::LoadList(const QString& path)
{
    std::vector<QString> paths;
    if (!qx::batch::ReadBatchList(path, paths))
        return FALSE;
    m_pList->clear();
    for (const QString& file : paths)
        InsertFile(m_pList->topLevelItemCount(), file);
    return TRUE;
}

BOOL CBatchConvert::SaveList(const QString& path) const
{
    return qx::batch::WriteBatchList(path, GetRows()) ? TRUE : FALSE;
}

void CBatchConvert::OnAddFiles()
{
    QString filter;
    theSettings.BuildOpenFilter(filter);
    QFileDialog dialog(this, QString(), theSettings.LastBatchPath, qx::batch::QtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = dialog.nameFilters();
    if (theSettings.LastFileType > 0 && theSettings.LastFileType <= filters.size())
        dialog.selectNameFilter(filters[theSettings.LastFileType - 1]);
    if (dialog.exec() == QDialog::Accepted)
        AddFiles(dialog.selectedFiles());
}

void CBatchConvert::OnLoad()
{
    QFileDialog dialog(this, QString(), QString(), qx::batch::QtFilter(kFilterBatchLoad));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("qbl"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LoadList(dialog.selectedFiles().front());
}

void CBatchConvert::OnSave()
{
    QFileDialog dialog(this, QString(), QString(), qx::batch::QtFilter(kFilterBatchSave));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("qbl"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    if (!SaveList(path))
        qx::ShowMessage(QStringLiteral("Can't create or overwrite file. File is probably opened by another "
                                       "application."),
                        QStringLiteral("Quorvex Error"), qx::PromptIcon::Warning);
}

// ---- choices ---------------------------------------------------------------------------------

void CBatchConvert::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CBatchConvert::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    FillFormats();
    const int width = std::max(m_pList->viewport()->width(), 560);
    static constexpr int kTwentieths[kColumnCount] = {4, 2, 6, 4, 3};
    for (int c = 0; c < kColumnCount; ++c)
        m_pList->setColumnWidth(c, width * kTwentieths[c] / 20);
    m_pPenTableFile->setText(m_strPenTableFile);
    m_pPenControlFile->setText(m_strPenControlFile);
    m_pOutputFile->setText(m_strOutputFile);
    const int bits = m_pBitsPerPixel->findText(QString::number(theSettings.RasterBitsPerPixel), Qt::MatchStartsWith);
    m_pBitsPerPixel->setCurrentIndex(std::max(bits, 0));
    m_nDpi = theSettings.RasterDpi;
    UpdateData(false);
    EnableControls();
}

void CBatchConvert::FillFormats()
{
    const QSignalBlocker block(m_pFormat);
    m_pFormat->clear();
    for (int format = 1; format <= CSettings::GetExportFormatCount(); ++format) {
        QString name, extension;
        BOOL multiPage = FALSE, raster = FALSE, rasterDocuments = FALSE;
        if (!theSettings.GetExportFormatInfo(format, name, extension, multiPage, raster, rasterDocuments))
            continue;
        if (m_bSingleFile && !multiPage)
            continue;
        m_pFormat->addItem(name, format);
    }
    const int index = m_pFormat->findData(m_nFormat);
    m_pFormat->setCurrentIndex(std::max(index, 0));
    OnFormatChanged();
}

void CBatchConvert::OnFormatChanged()
{
    const int format = m_pFormat->currentData().toInt();
    QString name, extension;
    BOOL multiPage = FALSE, raster = FALSE, rasterDocuments = FALSE;
    if (!theSettings.GetExportFormatInfo(format, name, extension, multiPage, raster, rasterDocuments))
        return;
    m_nFormat = format;
    m_strFormatName = name;
    m_strExtension = extension;
    m_bRasterFormat = raster;
    m_pExtension->setText(extension);
    EnableControls();
}

void CBatchConvert::EnableControls()
{
    const bool single = m_pSingleFile->isChecked();
    const bool ownFolder = !single && !m_pUseOriginalFolder->isChecked();
    m_pOutputFolder->setEnabled(ownFolder);
    m_pNewFolder->setEnabled(ownFolder);
    m_pOutputFolderLabel->setEnabled(ownFolder);
    m_pExtension->setEnabled(!single);
    m_pUseOriginalFolder->setEnabled(!single);
    m_pOutputFile->setEnabled(single);
    m_pDpi->setEnabled(m_bRasterFormat);
    m_pBitsPerPixel->setEnabled(m_bRasterFormat);
}

void CBatchConvert::UpdateData(bool save)
{
    if (save) {
        m_bUsePenTable = m_pUsePenTable->isChecked();
        m_strExtension = m_pExtension->text();
        m_bSingleFile = m_pSingleFile->isChecked();
        m_bUsePenControl = m_pUsePenControl->isChecked();
        m_bUseOriginalFolder = m_pUseOriginalFolder->isChecked();
        m_nRotationIndex = std::max(m_pRotation->currentIndex(), 0);
        bool ok = false;
        const int dpi = m_pDpi->text().trimmed().toInt(&ok);
        if (ok)
            m_nDpi = dpi;
        if (!m_bSingleFile)
            m_strOutputFolder = qx::batch::WithoutTrailingSlash(m_pOutputFolder->text());
        return;
    }
    m_pUsePenTable->setChecked(m_bUsePenTable);
    m_pExtension->setText(m_strExtension);
    m_pSingleFile->setChecked(m_bSingleFile);
    m_pUsePenControl->setChecked(m_bUsePenControl);
    m_pUseOriginalFolder->setChecked(m_bUseOriginalFolder);
    m_pRotation->setCurrentIndex(m_nRotationIndex);
    m_pDpi->setText(QString::number(m_nDpi));
    if (!m_bSingleFile)
        m_pOutputFolder->setText(qx::batch::WithoutTrailingSlash(m_strOutputFolder));
}

void CBatchConvert::OnSingleFile()
{
    UpdateData(true);
    // A merged file needs a device that takes many pages.
    if (m_bSingleFile)
        m_nFormat = 1;
    FillFormats();
    EnableControls();
}

void CBatchConvert::OnNewFolder()
{
    CNewFolder dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_strOutputFolder = dialog.GetNewFolderPath();
    m_pOutputFolder->setText(m_strOutputFolder);
}

void CBatchConvert::OnMoreOptions()
{
    UpdateData(true);
    theSettings.RasterDpi = m_nDpi;
    theSettings.RasterBitsPerPixel = m_pBitsPerPixel->currentText().toInt();
    theSettings.EditExportOptions(0);
    m_nDpi = theSettings.RasterDpi;
    m_pDpi->setText(QString::number(m_nDpi));
    const int bits = m_pBitsPerPixel->findText(QString::number(theSettings.RasterBitsPerPixel), Qt::MatchStartsWith);
    if (bits >= 0)
        m_pBitsPerPixel->setCurrentIndex(bits);
}

void CBatchConvert::accept()
{
    OnInitDialog();
    UpdateData(true);
    bool dpiNumber = false;
    m_pDpi->text().trimmed().toInt(&dpiNumber);

    theSettings.RasterDpi = m_nDpi;
    theSettings.RasterBitsPerPixel = m_pBitsPerPixel->currentText().toInt();
    m_strPenTableFile = m_pPenTableFile->text();
    m_strPenControlFile = m_pPenControlFile->text();
    m_files = GetRows();
    if (!m_files.empty()) {
        const QString folder = qx::util::GetFolderPart(m_files.back());
        if (!folder.isEmpty())
            theSettings.LastBatchPath = qx::batch::WithoutTrailingSlash(folder);
    }
    m_strOutputFile = m_pOutputFile->text();
    m_strOutputFolder = m_pOutputFolder->text();
    if (const int format = CSettings::FindExportFormatByName(m_pFormat->currentText()); format > 0)
        m_nFormat = format;

    if (!dpiNumber) {
        qx::ShowMessage(QStringLiteral("Please enter an integer."), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        m_pDpi->setFocus();
        return;
    }
    // Checked also while each input's own folder is chosen: the folder is kept as the next
    // batch's output folder.
    if (!m_bSingleFile && !qx::batch::CheckFolder(qx::batch::WithoutTrailingSlash(m_strOutputFolder),
                                                  m_pOutputFolder->Edit()))
        return;
    QDialog::accept();
}
