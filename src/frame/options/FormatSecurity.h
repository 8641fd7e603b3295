// The "Save Security Options" dialog: the Security page's content on its own.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

namespace qx::options {

class CFormatSecurity : public QDialog {
    Q_OBJECT
public:
    explicit CFormatSecurity(QWidget* parent = nullptr);

    QString m_szPassword;
    int m_bAllowPrinting = TRUE;
    int m_bAllowModifications = TRUE;
    int m_bAllowCopying = TRUE;

    // Shows the values, runs the dialog; the values are the shown ones after OK only.
    int DoModal();
    void accept() override;
};

} // namespace qx::options
