/*
 * Lists the views of a markup in a three-column table and yields the index of the one to restore.
 * Each show that the program itself causes refills the table from the markup; OnRestore() then
 * turns the selected row into m_nSelected and accepts. Row numbers double as view indexes, so rows
 * must stay in the markup's order. Done also ends with Accepted but sets -1, so a caller tests
 * both the result of exec() and GetSelectedView().
 */
#include "docview/SavedViews.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/PdfPublisherSupport.h"
#include "markup/Annotate.h"
#include "platform/Prompt.h"
#include "util/SystemHelpers.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kHelpTopic = QStringLiteral("markupviews.htm");

} // namespace

CSavedViews::CSavedViews(CAnnotate* markup, QWidget* parent)
    : QDialog(parent), m_pAnnotate(markup), m_pList(new QTreeWidget(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Saved Views"));
    m_pList->setObjectName(QString::number(kListId));
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setColumnCount(3);
    m_pList->setMinimumSize(420, 200);
    // A report list: whole rows are selected and the column headers can be dragged.
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->header()->setSectionsMovable(true);
    // The last column would otherwise be stretched over the space left and lose the width
    // OnInitDialog() gives it.
    m_pList->header()->setStretchLastSection(false);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* done = buttons->addButton(QStringLiteral("&Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("1"));
    // A button with ActionRole triggers neither accepted() nor rejected() of the box, so its
    // clicked() signal is connected directly.
    QPushButton* restore = buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::ActionRole);
    restore->setObjectName(QString::number(kRestoreId));
    restore->setDefault(true);
    // Removing a view is not offered from here: the button stays for the layout users know.
    QPushButton* remove = buttons->addButton(QStringLiteral("&Delete"), QDialogButtonBox::ActionRole);
    remove->setObjectName(QString::number(kDeleteId));
    remove->setEnabled(false);
    connect(done, &QPushButton::clicked, this, [this] {
        m_nSelected = -1;
        QDialog::accept();
    });
    connect(restore, &QPushButton::clicked, this, &CSavedViews::OnRestore);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CSavedViews::OnRestore);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { qx::docview::ShowDialogHelp(this, kHelpTopic); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addWidget(buttons);
}

void CSavedViews::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // refilling then would lose the user's selection.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CSavedViews::OnInitDialog()
{
    // Twelve pixels are held back from the columns. A list 420 wide leaves 408, split into 102,
    // 142 and 163 once the fractions are cut.
    const int width = m_pList->width() - 12;
    const int widths[] = {static_cast<int>(width * 0.25), static_cast<int>(width * 0.35),
                          static_cast<int>(width * 0.40)};
    m_pList->setHeaderLabels({theSettings.GetUIText(3), theSettings.GetUIText(4), theSettings.GetUIText(5)});
    for (int i = 0; i < 3; ++i)
        m_pList->setColumnWidth(i, widths[i]);
    m_pList->clear();
    int count = 0;
    // Without a markup, or when the count fails, the dialog shows its headers and no rows.
    if (!m_pAnnotate || FAILED(m_pAnnotate->GetNumberOfViews(&count)))
        return;
    for (int i = 0; i < count; ++i) {
        char16_t name[64] = {};
        char16_t user[CAnnotate::kUserNameSize] = {};
        SYSTEMTIME created{};
        m_pAnnotate->GetViewName(i, name);
        m_pAnnotate->GetViewInfo(i, user, &created);
        // Every index gets a row, even if its name is empty, so that row i stays view i.
        auto* row = new QTreeWidgetItem(m_pList);
        row->setText(0, QString::fromUtf16(name));
        row->setText(1, QString::fromUtf16(user));
        row->setText(2, qx::util::LocaleDateText(created) + QStringLiteral(" - ") +
                            qx::util::LocaleTimeText(created));
    }
    if (count > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
}

void CSavedViews::OnRestore()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    // Possible when the list is empty; the message leaves the dialog open and m_nSelected
    // unchanged.
    if (selected.isEmpty()) {
        const auto* frame = qx::docview::Frame();
        QString title = frame ? frame->GetAppName() : QString();
        if (title.isEmpty())
            title = QStringLiteral("Quorvex");
        qx::ShowMessage(theSettings.GetTranslatedMessage(1), title, qx::PromptIcon::Error);
        return;
    }
    m_nSelected = m_pList->indexOfTopLevelItem(selected.front());
    QDialog::accept();
}
