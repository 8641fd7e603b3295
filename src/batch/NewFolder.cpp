#include "batch/NewFolder.h"

#include "batch/FolderEdit.h"
#include "docview/PageExtractor.h"
#include "util/PathHelpers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CNewFolder::CNewFolder(QWidget* parent) : QDialog(parent), m_strCurrentFolder(QDir::currentPath())
{
    setObjectName(QStringLiteral("193"));
    setWindowTitle(QStringLiteral("New Folder"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Current Folder:"), this));
    auto* folder = new qx::batch::FolderEdit(qx::batch::FolderEdit::Folder, this);
    folder->setObjectName(QStringLiteral("1096"));
    folder->SetDialogTitle(qx::batch::kTextSelectValidFolder);
    m_pFolder = folder->Edit();
    m_pFolder->setText(qx::batch::WithoutTrailingSlash(m_strCurrentFolder));
    m_pFolder->setMinimumWidth(360);
    layout->addWidget(folder);
    layout->addWidget(new QLabel(QStringLiteral("New Folder:"), this));
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("1151"));
    layout->addWidget(m_pName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewFolder::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CNewFolder::GetNewFolderPath() const
{
    return qx::util::JoinPath(m_strCurrentFolder, m_strNewFolder);
}

void CNewFolder::accept()
{
    const QString folder = qx::batch::WithoutTrailingSlash(m_pFolder->text());
    if (!qx::batch::CheckFolder(folder, m_pFolder))
        return;
    m_strCurrentFolder = folder;
    m_strNewFolder = m_pName->text();
    QDialog::accept();
    // Whether the folder was made shows when the batch writes into it.
    qx::util::CreateFolderPath(GetNewFolderPath());
}

void qx::batch::InstallNewFolderDialog()
{
    CPageExtractor::SetNewFolderRunner([](QWidget* parent, QString& folder) {
        CNewFolder dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        folder = dialog.GetNewFolderPath();
        return true;
    });
}
