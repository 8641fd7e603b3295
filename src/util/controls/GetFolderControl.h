// An edit that takes a folder, with a "..." button at its right that opens the folder chooser,
// and the exchange functions that bind it to a dialog's folder and check that the folder exists.
#pragma once

#include "platform/Types.h"
#include "util/controls/ModifyButton.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
class QHBoxLayout;

namespace qx::util {
class CDataExchange;
}

class CGetFolderControl : public QLineEdit {
    Q_OBJECT

public:
    explicit CGetFolderControl(QWidget* parent = nullptr);
    ~CGetFolderControl() override;

    // Makes `edit` this folder control: TRUE when it is this control and its button was made.
    BOOL SubclassFolderEdit(QWidget* edit);
    BOOL CreateBrowseButton();
    BOOL HasBrowseButton() const { return m_pButton != nullptr; }
    CModifyButton* GetBrowseButton() const { return m_pButton; }
    void Browse();
    // The text without one trailing '/'; the root keeps its slash.
    QString GetFolder() const;
    void SetFolder(const QString& folder);
    void SetBrowseFlags(int flags) { m_nBrowseFlags = flags; }
    void SetDialogTitle(const QString& title) { m_strTitle = title; }

    // A row holding the edit and, at its right, room for its button, which sits beside the edit
    // rather than inside it.
    static QHBoxLayout* MakeRow(CGetFolderControl* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceButton();

    QPointer<CModifyButton> m_pButton;
    int m_nBrowseFlags = 0;
    QString m_strTitle;
};

namespace qx::util {

inline const QString kTextSelectValidFolder = QStringLiteral("Please Select a Valid Folder");

// One trailing '/' removed; the root "/" stays as it is.
QString WithoutTrailingSlash(const QString& folder);

// Binds the dialog's item to the folder control at the first loading exchange and gives the
// control the chooser's flags and title at every exchange.
void DDX_GetFolderControl(CDataExchange* pDX, int nIDC, CGetFolderControl& control, int browseFlags,
                          const QString& title);
void DDX_GetFolderControlText(CDataExchange* pDX, CGetFolderControl& control, QString& value);
// With bit 0 of the flags, saving fails unless the control names an existing folder.
void DDV_GetFolderControl(CDataExchange* pDX, CGetFolderControl& control, int flags);

} // namespace qx::util
