// "PDF Publisher Output File": where the PDF goes, and whether it opens afterwards.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QWizardPage>

class CBCGPMyEdit;
class QCheckBox;

class CPDFPublishPageThree : public QWizardPage {
    Q_OBJECT
public:
    explicit CPDFPublishPageThree(QWidget* parent = nullptr);

    QString m_strOutput;
    int m_bOpenAfter = 0;

    void UpdateData(BOOL save);

    void initializePage() override;
    // Finish: the edit's text is the output file.
    bool validatePage() override;
    void cleanupPage() override;

private:
    CBCGPMyEdit* m_pOutput;
    QCheckBox* m_pOpenAfter;
    bool m_bInitialised = false;
};
