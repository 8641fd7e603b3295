// "Security" of the export pages: the password that protects the next saved PDF or DWF file and
// the permissions of a protected PDF. The values live only while the program runs.
#pragma once

#include "frame/options/OptionPage.h"

class QBoxLayout;

namespace qx::options {

class CPageSecurity : public COptionPage {
    Q_OBJECT
public:
    explicit CPageSecurity(QWidget* parent = nullptr);

    // The sheets write and read these directly.
    QString m_szPassword;
    int m_bAllowPrinting = TRUE;
    int m_bAllowModifications = TRUE;
    int m_bAllowCopying = TRUE;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;
};

// The password prompt, its edit and the three permission boxes, as the page and the "Save
// Security Options" dialog both show them.
void AddSecurityControls(QWidget* parent, QBoxLayout* layout, const QString& prompt);
std::vector<qx::util::OPTIONBINDING> SecurityBindings(QString& password, int& printing, int& modifications,
                                                      int& copying);

} // namespace qx::options
