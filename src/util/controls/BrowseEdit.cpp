#include "util/controls/BrowseEdit.h"

#include "util/controls/QXCFileDialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>

CBCGPMyEdit::CBCGPMyEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void CBCGPMyEdit::EnableFileBrowseButton(const QString& defaultExtension, const QString& filter)
{
    m_szDefaultExtension = defaultExtension;
    m_szFilter = filter;
    if (m_pButton)
        return;
    m_pButton = new QToolButton(this);
    m_pButton->setObjectName(QStringLiteral("browse"));
    m_pButton->setText(QStringLiteral("..."));
    m_pButton->setCursor(Qt::ArrowCursor);
    m_pButton->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(m_pButton);
    setTextMargins(0, 0, 24, 0);
    connect(m_pButton, &QToolButton::clicked, this, &CBCGPMyEdit::OnBrowse);
}

void CBCGPMyEdit::OnBrowse()
{
    // The text names the start: an existing folder, or a folder and a file name in it.
    const QString current = text();
    QString folder;
    QString name;
    const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
    if (!current.isEmpty() && QFileInfo(current).isDir()) {
        folder = current;
    } else if (slash > 0) {
        folder = current.left(slash);
        name = current.mid(slash + 1);
    } else {
        name = current;
    }
    QXCFileDialog dialog(m_bOpen != 0, m_szDefaultExtension, name, QXCFileDialog::kHideReadOnly, m_szFilter,
                         parentWidget());
    if (!m_szTitle.isEmpty())
        dialog.setWindowTitle(m_szTitle);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.DoModal() == QDialog::Accepted) {
        const QString path = dialog.GetPathName();
        if (path != current) {
            setText(path);
            setModified(true);
            Q_EMIT editingFinished();
        }
    }
    setFocus();
}
