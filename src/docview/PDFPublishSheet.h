// The PDF Publisher wizard: format options, security options and output file, in that order.
#pragma once

#include <QWizard>

#include <functional>

class CPDFPublishPageOne;
class CPDFPublishPageTwo;
class CPDFPublishPageThree;

class CPDFPublishSheet : public QWizard {
    Q_OBJECT
public:
    explicit CPDFPublishSheet(QWidget* parent = nullptr);

    CPDFPublishPageOne* m_pFormat;
    CPDFPublishPageTwo* m_pSecurity;
    CPDFPublishPageThree* m_pOutput;

    // QDialog::Accepted after Finish, else QDialog::Rejected.
    int DoModal();
    // Runs a shown wizard in place of exec() (tests press its buttons); null shows it.
    using Runner = std::function<int(CPDFPublishSheet&)>;
    static void SetRunner(Runner runner);
};
