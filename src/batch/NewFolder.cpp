/*
 * Asks for a parent folder and a name, then creates the joined path when OK is accepted. The
 * constructor loads the folder control from m_strCurrentFolder, and accept() reads it back, checks
 * it and stores the name. GetNewFolderPath only joins those two members, so it gives the chosen
 * path once the dialog has been accepted.
 */
#include "batch/NewFolder.h"

#include "docview/PageExtractor.h"
#include "util/PathHelpers.h"
#include "util/controls/DataExchange.h"
#include "util/controls/GetFolderControl.h"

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
    m_pFolder = new CGetFolderControl(this);
    m_pFolder->setObjectName(QStringLiteral("1096"));
    m_pFolder->setMinimumWidth(360);
    layout->addLayout(CGetFolderControl::MakeRow(m_pFolder));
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
    // Loads the control from the member, so it has to follow the creation of the control.
    DoDataExchange(FALSE);
}

bool CNewFolder::DoDataExchange(BOOL save)
{
    qx::util::CDataExchange dx(this, save);
    qx::util::DDX_GetFolderControl(&dx, 1096, *m_pFolder, 0, qx::util::kTextSelectValidFolder);
    qx::util::DDX_GetFolderControlText(&dx, *m_pFolder, m_strCurrentFolder);
    qx::util::DDV_GetFolderControl(&dx, *m_pFolder, 1);
    // A failure in the calls above is recorded in dx, so the flag is read last.
    return !dx.m_bFailed;
}

QString CNewFolder::GetNewFolderPath() const
{
    return qx::util::JoinPath(m_strCurrentFolder, m_strNewFolder);
}

void CNewFolder::accept()
{
    // A rejected folder leaves the dialog open for correction and m_strNewFolder unchanged.
    if (!DoDataExchange(TRUE))
        return;
    m_strNewFolder = m_pName->text();
    // This hides the dialog without destroying it; exec() returns only after this handler ends, so
    // creation has been attempted before the caller reads the path.
    QDialog::accept();
    // Whether the folder was made shows when the batch writes into it.
    qx::util::CreateFolderPath(GetNewFolderPath());
}

void qx::batch::InstallNewFolderDialog()
{
    // On Cancel the caller's folder string is left untouched.
    CPageExtractor::SetNewFolderRunner([](QWidget* parent, QString& folder) {
        CNewFolder dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        folder = dialog.GetNewFolderPath();
        return true;
    });
}
