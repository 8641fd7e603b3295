// "PDF Publisher Security Options": the permissions of the published file and the password that
// opens it.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QWizardPage>

class QCheckBox;
class QLineEdit;

class CPDFPublishPageTwo : public QWizardPage {
    Q_OBJECT
public:
    explicit CPDFPublishPageTwo(QWidget* parent = nullptr);

    int m_bAllowPrinting = 1;
    int m_bAllowModifications = 1;
    int m_bAllowCopying = 1;
    QString m_strPassword;

    void UpdateData(BOOL save);

    void initializePage() override;
    bool validatePage() override;
    // Going back keeps what was chosen here.
    void cleanupPage() override;

private:
    QCheckBox* m_pPrinting;
    QCheckBox* m_pModifications;
    QCheckBox* m_pCopying;
    QLineEdit* m_pPassword;
};
