// "PDF Signature Settings": the signed file's name, the certificate (from the certificate store or
// a file with its password), the texts of the signature, its image and where it is placed.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

#include <functional>

class CBCGPMyEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CGetSignatureData : public QDialog {
    Q_OBJECT
public:
    explicit CGetSignatureData(QWidget* parent = nullptr);
    ~CGetSignatureData() override;

    QString m_strCertificate;
    QString m_strPassword;
    QString m_strContact;
    QString m_strImage;
    QString m_strLocation;
    QString m_strOutput;
    QString m_strReason;
    int m_bFromStorage = 0;
    // The chosen "Placement:" entry from 0; -1 when none is chosen.
    int m_nPlacement = -1;

    void UpdateData(BOOL save);
    // The certificate file and its password only count when the certificate is not taken from
    // the store.
    void UpdateControls();
    // Sets up the controls from the members; DoModal calls it before the modal run.
    void OnInitDialog();
    // Whether certificates can be taken from a store of the system rather than from a file.
    static bool HasCertificateStore();
    // QDialog::Accepted after OK, with the members read from the controls.
    int DoModal();
    void accept() override;
    // Cancel hands nothing back: the members are again what they were when the dialog opened.
    void reject() override;

    using Runner = std::function<int(CGetSignatureData&)>;
    // Runs a shown dialog in place of exec() (tests press its buttons); null shows it.
    static void SetRunner(Runner runner);

private:
    void OnFromStorage();
    struct Values {
        QString certificate, password, contact, image, location, output, reason;
        int fromStorage = 0;
        int placement = -1;
    };
    Values Current() const;
    void Restore(const Values& values);

    Values m_opened;

    CBCGPMyEdit* m_pOutput;
    QCheckBox* m_pFromStorage;
    CBCGPMyEdit* m_pCertificate;
    QLineEdit* m_pPassword;
    QLineEdit* m_pReason;
    QLineEdit* m_pLocation;
    QLineEdit* m_pContact;
    CBCGPMyEdit* m_pImage;
    QComboBox* m_pPlacement;
};
