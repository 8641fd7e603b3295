/*
 * Lets a line edit hold a folder that is typed or picked in a chooser. The button is not made by
 * the constructor but when the control is bound, and it is a sibling of the edit, so an event
 * filter on the edit keeps the two side by side. A click comes back to Browse, which puts the
 * chosen folder into the text. The exchange functions move that text to and from the dialog's
 * value and check it on saving.
 */
#include "util/controls/GetFolderControl.h"

#include "platform/Prompt.h"
#include "util/controls/ChooseDirDlg.h"
#include "util/controls/DataExchange.h"
#include "util/controls/ModifyButton.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>

#include <stdexcept>

CGetFolderControl::CGetFolderControl(QWidget* parent) : QLineEdit(parent) {}

CGetFolderControl::~CGetFolderControl()
{
    // The button belongs to the edit's parent and would outlive the edit. If the parent deleted it
    // first, the QPointer is null and this does nothing.
    delete m_pButton;
}

BOOL CGetFolderControl::SubclassFolderEdit(QWidget* edit)
{
    if (!edit || edit != this)
        return FALSE;
    return CreateBrowseButton();
}

BOOL CGetFolderControl::CreateBrowseButton()
{
    if (m_pButton)
        return TRUE;
    QWidget* parent = parentWidget();
    if (!parent)
        return FALSE;
    m_pButton = new CModifyButton(parent);
    m_pButton->SetFolderControl(this);
    m_pButton->setFont(parent->font());
    installEventFilter(this);
    PlaceButton();
    return TRUE;
}

void CGetFolderControl::PlaceButton()
{
    if (!m_pButton)
        return;
    const QRect edit = geometry();
    // The width is four fifths of the height: an edit 25 pixels high gets a button 20 wide,
    // starting where the edit ends. MakeRow reserves the same share of the hinted height.
    m_pButton->setGeometry(edit.x() + edit.width(), edit.y(), edit.height() * 8 / 10, edit.height());
    m_pButton->setVisible(isVisible());
    m_pButton->setEnabled(isEnabled());
    m_pButton->raise();
}

bool CGetFolderControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::EnabledChange:
            PlaceButton();
            break;
        default:
            break;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

QHBoxLayout* CGetFolderControl::MakeRow(CGetFolderControl* edit)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edit, 1);
    row->addSpacing(edit->sizeHint().height() * 8 / 10);
    return row;
}

void CGetFolderControl::Browse()
{
    QString folder = text();
    if (CChooseDirDlg::BrowseForFolder(folder, this, (m_nBrowseFlags & 1) ? TRUE : FALSE, m_strTitle))
        setText(folder);
}

QString CGetFolderControl::GetFolder() const
{
    return qx::util::WithoutTrailingSlash(text());
}

void CGetFolderControl::SetFolder(const QString& folder)
{
    setText(qx::util::WithoutTrailingSlash(folder));
}

namespace qx::util {

QString WithoutTrailingSlash(const QString& folder)
{
    // "/data/" gives "/data", "/data//" gives "/data/", and "/" is too short to be cut.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        return folder.chopped(1);
    return folder;
}

void DDX_GetFolderControl(CDataExchange* pDX, int nIDC, CGetFolderControl& control, int browseFlags,
                          const QString& title)
{
    QWidget* item = pDX->PrepareCtrl(nIDC);
    // Only a loading exchange binds; once the button exists, later loads skip the binding.
    if (!pDX->m_bSaveAndValidate && !control.HasBrowseButton() && !control.SubclassFolderEdit(item))
        throw std::logic_error("dialog item is not the folder control");
    control.SetBrowseFlags(browseFlags);
    control.SetDialogTitle(title);
}

void DDX_GetFolderControlText(CDataExchange* pDX, CGetFolderControl& control, QString& value)
{
    if (pDX->m_bSaveAndValidate)
        value = control.GetFolder();
    else
        control.SetFolder(value);
}

void DDV_GetFolderControl(CDataExchange* pDX, CGetFolderControl& control, int flags)
{
    if (!(flags & 1) || !pDX->m_bSaveAndValidate)
        return;
    // An empty text is no folder, so it fails here too.
    if (QFileInfo(control.GetFolder()).isDir())
        return;
    qx::ShowMessage(kTextSelectValidFolder, QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
    pDX->m_pLastControl = &control;
    pDX->Fail();
    control.selectAll();
}

} // namespace qx::util
