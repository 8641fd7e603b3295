#include "util/controls/BrowseEdit.h"

#include "util/controls/QXCFileDialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>

CBCGPMyEdit::CBCGPMyEdit(QWidget* parent) : QLineEdit(parent) {}

void CBCGPMyEdit::EnableFileBrowseButton(const QString& defaultExtension, const QString& filter)
{
    m_szDefaultExtension = defaultExtension;
    m_szFilter = filter;
    m_mode = Mode::File;
    CreateBrowseButton();
}

void CBCGPMyEdit::EnableFolderBrowseButton()
{
    m_mode = Mode::Folder;
    CreateBrowseButton();
}

void CBCGPMyEdit::CreateBrowseButton()
{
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

void CBCGPMyEdit::TakeBrowsedPath(const QString& path)
{
    if (path == text())
        return;
    setText(path);
    setModified(true);
    Q_EMIT editingFinished();
}

void CBCGPMyEdit::OnBrowse()
{
    if (m_mode == Mode::Folder) {
        QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly, QString(),
                             parentWidget());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!text().isEmpty())
            dialog.setDirectory(text());
        if (dialog.DoModal() == QDialog::Accepted && !dialog.GetPathName().isEmpty())
            TakeBrowsedPath(dialog.GetPathName());
        setFocus();
        return;
    }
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
    if (dialog.DoModal() == QDialog::Accepted)
        TakeBrowsedPath(dialog.GetPathName());
    setFocus();
}
