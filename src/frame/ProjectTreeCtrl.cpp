#include "frame/ProjectTreeCtrl.h"

#include "app/Project.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

CProjectTreeCtrl::CProjectTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool CProjectTreeCtrl::GetItemPath(const QTreeWidgetItem* item, QString& path) const
{
    if (!item || item->childCount() > 0 || !m_pProject)
        return false;
    bool ok = false;
    const int index = item->data(0, Qt::UserRole).toInt(&ok);
    return ok && SUCCEEDED(m_pProject->GetFile(index, path));
}

QString CProjectTreeCtrl::OnGetInfoTip(const QTreeWidgetItem* item) const
{
    QString path;
    return GetItemPath(item, path) ? path : QString();
}

bool CProjectTreeCtrl::viewportEvent(QEvent* event)
{
    // The tip is read from the project when it is asked for, so it always names the file the
    // item stands for now.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = OnGetInfoTip(itemAt(help->pos()));
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, viewport());
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

void CProjectTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The tree expands or collapses the root itself; a file opens only when the click is on the
    // selected item, so a double click beside the items opens nothing.
    QTreeWidget::mouseDoubleClickEvent(event);
    QTreeWidgetItem* hit = itemAt(event->position().toPoint());
    QString path;
    if (hit && hit == currentItem() && hit->isSelected() && GetItemPath(hit, path))
        Q_EMIT OpenFileRequested(path);
}
