// "Association" of the Options sheet's Application category: registers drawing extensions for
// the program, and holds the custom file filter of the open dialogs.
#pragma once

#include "frame/options/OptionPage.h"

class QListWidget;

namespace qx::options {

class COtherOptions : public COptionPage {
    Q_OBJECT
public:
    explicit COtherOptions(QWidget* parent = nullptr);

    void SetCustomExtensions(const QString& text) { m_szCustomFilter = text; }
    void GetCustomExtensions(QString& text) const { text = m_szCustomFilter; }

    // "&Register": the selected extensions, then the typed one.
    void OnRegister();
    // An optional "." and 1 to 32 letters, digits, '_', '-' or '+': what may name keys and globs.
    static bool IsRegistrableExtension(const QString& extension);

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    QString m_szUserExtension;
    QString m_szCustomFilter;
    QListWidget* m_pList = nullptr;
};

} // namespace qx::options
