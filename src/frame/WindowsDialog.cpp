#include "frame/WindowsDialog.h"

#include "frame/ChildFrame.h"
#include "frame/MainFrame.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::frame {

CWindowsDialog::CWindowsDialog(CMainFrame* frame) : QDialog(frame), m_pFrame(frame)
{
    setWindowTitle(QStringLiteral("Windows"));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("list"));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* activate = new QPushButton(QStringLiteral("&Activate"), this);
    auto* closeWindows = new QPushButton(QStringLiteral("&Close Window(s)"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    activate->setDefault(true);
    connect(activate, &QPushButton::clicked, this, &CWindowsDialog::OnActivate);
    connect(closeWindows, &QPushButton::clicked, this, &CWindowsDialog::OnCloseWindows);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CWindowsDialog::OnActivate);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(activate);
    buttons->addWidget(closeWindows);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    Fill();
}

void CWindowsDialog::Fill()
{
    m_pList->clear();
    const CChildFrame* active = m_pFrame->MDIGetActive();
    for (CChildFrame* child : m_pFrame->GetDocumentWindows()) {
        auto* item = new QListWidgetItem(child->windowTitle(), m_pList);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(child)));
        item->setSelected(child == active);
    }
}

void CWindowsDialog::OnActivate()
{
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    if (auto* child = qobject_cast<CChildFrame*>(selected.front()->data(Qt::UserRole).value<QObject*>()))
        m_pFrame->GetMdiArea()->setActiveSubWindow(child);
    accept();
}

void CWindowsDialog::OnCloseWindows()
{
    for (QListWidgetItem* item : m_pList->selectedItems())
        if (auto* child = qobject_cast<CChildFrame*>(item->data(Qt::UserRole).value<QObject*>()))
            child->close();
    Fill();
}

} // namespace qx::frame
