/*
 * Builds a modal-style form around an editable combo box filled from a stored address list. The
 * constructor loads the list into the box; accept takes the text, adds it to the list and writes
 * the list back before closing. Cancel goes through reject, so it leaves both the stored list and
 * the result string as they were.
 */
#include "frame/InternetOpen.h"

#include "docview/PdfPublisherSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

CInternetOpen::CInternetOpen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("173"));
    setWindowTitle(QStringLiteral("Open File From Internet Location"));
    auto* group = new QGroupBox(QStringLiteral("Internet Location (URL) :"), this);
    m_pUrl = new QComboBox(group);
    m_pUrl->setObjectName(QStringLiteral("1144"));
    m_pUrl->setEditable(true);
    // Pressing Enter must not add the typed text to the box, since the entries come from the
    // stored list.
    m_pUrl->setInsertPolicy(QComboBox::NoInsert);
    m_pUrl->setMinimumContentsLength(48);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_pUrl);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // accept is virtual, so this connection reaches the override below and the address is saved
    // before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { qx::docview::ShowDialogHelp(this, QStringLiteral("urlopen.htm")); });

    // All eight entries, unused ones as empty lines.
    m_pUrlList =
        std::make_unique<CUrlList>(QStringLiteral("Recent Opened URLs"), QStringLiteral("URL %d"), 8);
    m_pUrlList->ReadList();
    for (int i = 0; i < m_pUrlList->GetSize(); ++i)
        m_pUrl->addItem((*m_pUrlList)[i]);
    m_pUrl->setCurrentIndex(0);
}

CInternetOpen::~CInternetOpen() = default;

void CInternetOpen::accept()
{
    // currentText gives the edit field's content, whether it was typed or picked.
    m_strUrl = m_pUrl->currentText();
    m_pUrlList->Add(m_strUrl);
    m_pUrlList->WriteList();
    QDialog::accept();
}
