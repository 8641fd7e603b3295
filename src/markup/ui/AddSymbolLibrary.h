// "Add Symbol Library": the name, description and copyright of a new library, taken as typed.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// The getters return empty strings until accept() has run once, since the members are filled there
// and not while the user types.
class AddSymbolLibrary : public QDialog {
    Q_OBJECT
public:
    // The constructor turns these numbers into object names, by which the dialog and its edits can
    // be found.
    static constexpr int kDialogId = 289;
    static constexpr int kNameId = 1344;
    static constexpr int kDescriptionId = 1117;
    static constexpr int kCopyrightId = 1118;

    explicit AddSymbolLibrary(QWidget* parent = nullptr);

    const QString& GetName() const { return m_strName; }
    const QString& GetDescription() const { return m_strDescription; }
    const QString& GetCopyright() const { return m_strCopyright; }

    void accept() override;

private:
    QString m_strDescription;
    QString m_strName;
    QString m_strCopyright;
    // The edits are children of the dialog, which deletes them.
    QLineEdit* m_pName;
    QLineEdit* m_pDescription;
    QLineEdit* m_pCopyright;
};
