/*
 * Builds the signature dialog and moves its values between the public members and the controls.
 * DoModal takes a snapshot of the members, lets OnInitDialog load the controls, then hands over to
 * the installed runner or to exec(). OK reads the controls back into the members. Cancel puts the
 * snapshot back, which is needed because clicking the storage box already writes members while the
 * dialog is open. The placement travels apart from the other values: OnInitDialog presets it and
 * accept reads it.
 */
#include "docview/GetSignatureData.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "util/controls/BrowseEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kFirstPlacementText = 29;
constexpr int kLastPlacementText = 34;
// "Lower Right" unless the user chooses otherwise.
constexpr int kDefaultPlacement = 3;

// Returned by reference so that SetRunner can replace the one function shared by every dialog of
// this class. It starts empty, which DoModal takes as "use exec()".
CGetSignatureData::Runner& DialogRunner()
{
    static CGetSignatureData::Runner runner;
    return runner;
}

QLineEdit* NewEdit(QWidget* parent, const char* id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(id));
    return edit;
}

CBCGPMyEdit* NewBrowseEdit(QWidget* parent, const char* id)
{
    auto* edit = new CBCGPMyEdit(parent);
    edit->setObjectName(QLatin1String(id));
    return edit;
}

} // namespace

CGetSignatureData::CGetSignatureData(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("333"));
    setWindowTitle(QStringLiteral("PDF Signature Settings"));

    auto* outputGroup = new QGroupBox(QStringLiteral("Output File"), this);
    m_pOutput = NewBrowseEdit(outputGroup, "1464");
    auto* outputLayout = new QVBoxLayout(outputGroup);
    outputLayout->addWidget(new QLabel(QStringLiteral("Select Output File Name:"), outputGroup));
    outputLayout->addWidget(m_pOutput);

    auto* certificateGroup = new QGroupBox(QStringLiteral("Certificate Selection"), this);
    m_pFromStorage = new QCheckBox(QStringLiteral("From Storage"), certificateGroup);
    m_pFromStorage->setObjectName(QStringLiteral("1461"));
    m_pCertificate = NewBrowseEdit(certificateGroup, "1465");
    m_pPassword = NewEdit(certificateGroup, "1463");
    m_pPassword->setEchoMode(QLineEdit::Password);
    auto* certificateLayout = new QFormLayout(certificateGroup);
    certificateLayout->addRow(m_pFromStorage);
    if (!HasCertificateStore()) {
        // The signer reads certificates from files only here: the user is told so before the
        // signature fails for want of one.
        auto* hint = new QLabel(QStringLiteral("This system has no certificate store: leave \"From Storage\" "
                                               "unticked, choose your certificate file (.pfx or .p12) "
                                               "and enter its password."),
                                certificateGroup);
        hint->setObjectName(QStringLiteral("storeHint"));
        hint->setWordWrap(true);
        certificateLayout->addRow(hint);
    }
    certificateLayout->addRow(QStringLiteral("Filename:"), m_pCertificate);
    certificateLayout->addRow(QStringLiteral("Password:"), m_pPassword);

    auto* signatureGroup = new QGroupBox(QStringLiteral("Signature Settings"), this);
    m_pReason = NewEdit(signatureGroup, "1150");
    m_pLocation = NewEdit(signatureGroup, "1144");
    m_pContact = NewEdit(signatureGroup, "1151");
    m_pImage = NewBrowseEdit(signatureGroup, "1466");
    m_pPlacement = new QComboBox(signatureGroup);
    m_pPlacement->setObjectName(QStringLiteral("1149"));
    auto* signatureLayout = new QFormLayout(signatureGroup);
    signatureLayout->addRow(QStringLiteral("Reason:"), m_pReason);
    signatureLayout->addRow(QStringLiteral("Location:"), m_pLocation);
    signatureLayout->addRow(QStringLiteral("Contact Info:"), m_pContact);
    signatureLayout->addRow(QStringLiteral("Image File:"), m_pImage);
    signatureLayout->addRow(
        new QLabel(QStringLiteral("Leave image file blank for automatic image creation."), signatureGroup));
    signatureLayout->addRow(QStringLiteral("Placement:"), m_pPlacement);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CGetSignatureData::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGetSignatureData::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outputGroup);
    layout->addWidget(certificateGroup);
    layout->addWidget(signatureGroup);
    layout->addWidget(buttons);

    // The clicked signal comes from the user's click and not from setChecked, so loading the box
    // in UpdateData(FALSE) does not call OnFromStorage.
    connect(m_pFromStorage, &QCheckBox::clicked, this, &CGetSignatureData::OnFromStorage);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { qx::docview::ShowDialogHelp(this, QStringLiteral("pdfsignature.htm")); });
}

CGetSignatureData::~CGetSignatureData() = default;

// TRUE copies the controls into the members, FALSE the members into the controls. The placement is
// not covered, so a caller that needs it must read the combo box itself, as accept does.
void CGetSignatureData::UpdateData(BOOL save)
{
    struct TextRow {
        QLineEdit* edit;
        QString* member;
    };
    const TextRow rows[] = {
        {m_pCertificate, &m_strCertificate}, {m_pPassword, &m_strPassword},
        {m_pContact, &m_strContact},         {m_pImage, &m_strImage},
        {m_pLocation, &m_strLocation},       {m_pOutput, &m_strOutput},
        {m_pReason, &m_strReason},
    };
    for (const TextRow& row : rows) {
        if (save)
            *row.member = row.edit->text();
        else
            row.edit->setText(*row.member);
    }
    if (save)
        m_bFromStorage = m_pFromStorage->isChecked() ? 1 : 0;
    else
        m_pFromStorage->setChecked(m_bFromStorage != 0);
}

// Goes by the member, not by the box, so UpdateData(TRUE) has to run first after a click. Disabled
// edits keep their text, and UpdateData still copies it.
void CGetSignatureData::UpdateControls()
{
    const bool fromFile = m_bFromStorage == 0;
    m_pCertificate->setEnabled(fromFile);
    m_pPassword->setEnabled(fromFile);
}

bool CGetSignatureData::HasCertificateStore()
{
    // The signing program takes the certificate from a file; no system store is asked.
    return false;
}

// Replaces whatever m_bFromStorage held before, so this has to follow the snapshot in DoModal and
// precede UpdateData(FALSE), which shows the new value.
void CGetSignatureData::OnInitDialog()
{
    // Ticked only where a store exists: here the box can only lead to a failed signature.
    m_bFromStorage = HasCertificateStore() ? 1 : 0;
    m_pOutput->SetOpenFileDialog(FALSE);
    m_pOutput->EnableFileBrowseButton(QStringLiteral("pdf"), theSettings.GetUIText(23));
    m_pOutput->SetDialogTitle(theSettings.GetUIText(24));
    m_pCertificate->SetOpenFileDialog(TRUE);
    m_pCertificate->EnableFileBrowseButton(QString(), theSettings.GetUIText(25));
    m_pCertificate->SetDialogTitle(theSettings.GetUIText(26));
    m_pImage->SetOpenFileDialog(TRUE);
    m_pImage->EnableFileBrowseButton(QString(), theSettings.GetUIText(27));
    m_pImage->SetDialogTitle(theSettings.GetUIText(28));
    // Without the clear, a second DoModal on the same object would append the entries again. Texts
    // 29 to 34 give six entries with indexes 0 to 5, so the default index 3 is text 32. An
    // m_nPlacement left from an earlier run does not affect the selection.
    m_pPlacement->clear();
    for (int text = kFirstPlacementText; text <= kLastPlacementText; ++text)
        m_pPlacement->addItem(theSettings.GetUIText(text));
    m_pPlacement->setCurrentIndex(kDefaultPlacement);
    UpdateData(FALSE);
    UpdateControls();
}

// The values are matched to the fields of Values by position. Seven of them are strings, so two in
// the wrong order would still compile and Restore would then swap them.
CGetSignatureData::Values CGetSignatureData::Current() const
{
    return {m_strCertificate, m_strPassword, m_strContact,   m_strImage,  m_strLocation,
            m_strOutput,      m_strReason,   m_bFromStorage, m_nPlacement};
}

void CGetSignatureData::Restore(const Values& v)
{
    m_strCertificate = v.certificate;
    m_strPassword = v.password;
    m_strContact = v.contact;
    m_strImage = v.image;
    m_strLocation = v.location;
    m_strOutput = v.output;
    m_strReason = v.reason;
    m_bFromStorage = v.fromStorage;
    m_nPlacement = v.placement;
}

// The snapshot comes before OnInitDialog because that call changes m_bFromStorage: a caller's 1
// becomes 0 for the run, and Cancel gives the 1 back.
int CGetSignatureData::DoModal()
{
    m_opened = Current();
    OnInitDialog();
    // The runner gets a dialog that is loaded but not shown, and its return value becomes the
    // result. It has to end in accept or reject for the members to be read back or restored.
    if (DialogRunner())
        return DialogRunner()(*this);
    return exec();
}

// Until this runs, m_nPlacement keeps its old value, whatever the user selects. The index is -1 if
// the combo box has no selection.
void CGetSignatureData::accept()
{
    UpdateData(TRUE);
    m_nPlacement = m_pPlacement->currentIndex();
    QDialog::accept();
}

// Escape and the close box also arrive here through QDialog, so they restore the members just as
// the Cancel button does.
void CGetSignatureData::reject()
{
    Restore(m_opened);
    QDialog::reject();
}

// Stays in force for later dialogs until it is replaced; an empty function brings exec() back.
void CGetSignatureData::SetRunner(Runner runner)
{
    DialogRunner() = std::move(runner);
}

// Saves first because UpdateControls reads the member. This stores the typed texts as well, which
// is why reject has to restore them all.
void CGetSignatureData::OnFromStorage()
{
    UpdateData(TRUE);
    UpdateControls();
}
