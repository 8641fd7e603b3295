/*
 * Shows and edits the file settings of the markup options. The owner passes the values in through
 * the setters; OnInitDialog builds the controls from them, OnOK takes the edited values back, and
 * the getters hand them out.
 */
#include "markup/ui/MarkupFile.h"

#include "app/Settings.h"
#include "markup/MarkupDefaults.h"
#include "util/controls/BrowseEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The save formats the combo offers, in its order: binary markup file versions.
constexpr int kSaveFormats[] = {9, 10};

} // namespace

CMarkupFile::CMarkupFile(QWidget* parent)
    : CTreePropertyPage("335", QStringLiteral("File"), QStringLiteral("markupfile.htm"), parent)
{
}

void CMarkupFile::OnInitDialog()
{
    // The controls are made here and not in the constructor, so their pointers stay null until the
    // page is initialised.
    m_pExtension = new QLineEdit(this);
    m_pExtension->setObjectName(QString::number(kExtensionId));
    m_wndBrowse = new CBCGPMyEdit(this);
    m_wndBrowse->setObjectName(QString::number(kDefaultFileId));
    m_wndFormat = new QComboBox(this);
    m_wndFormat->setObjectName(QString::number(kSaveFormatId));

    auto* general = new QGroupBox(QStringLiteral("General"), this);
    auto* generalForm = new QFormLayout(general);
    generalForm->addRow(QStringLiteral("Markup File Extension:"), m_pExtension);
    generalForm->addRow(QStringLiteral("Default Markup File:"), m_wndBrowse);
    auto* save = new QGroupBox(QStringLiteral("Save"), this);
    auto* saveForm = new QFormLayout(save);
    saveForm->addRow(QStringLiteral("Default Save Format:"), m_wndFormat);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(save);
    layout->addStretch(1);

    m_pExtension->setText(m_strExtension);
    m_wndBrowse->setText(m_strDefaultFile);
    // The filter is built once: %1 is the extension from the markup defaults, %2 the one this page
    // was given. Typing a new extension does not change it.
    const QString filter =
        QStringLiteral("Quorvex Markup Files|*.%1;*.xml;*.olmx|Quorvex Markup Format (*.%2)|*.%2")
            .arg(theMarkupDefaults.Extension, m_strExtension) +
        QStringLiteral("|XML Markup (*.olmx,*.xml)|*.olmx;*.xml|All Files (*.*)|*.*||");
    m_wndBrowse->EnableFileBrowseButton(QString(), filter);
    m_wndBrowse->SetDialogTitle(QStringLiteral("Select Markup File"));

    // The entries must keep the order of kSaveFormats, as their indexes are used to look up the
    // version: entry 0 is 9, entry 1 is 10.
    m_wndFormat->addItem(theSettings.GetTranslatedString(3, 6));
    m_wndFormat->addItem(theSettings.GetTranslatedString(3, 7));
    // Adding the first entry selects it, so the selection is taken back; a format that is not
    // offered then shows as no choice.
    m_wndFormat->setCurrentIndex(-1);
    for (int i = 0; i < int(std::size(kSaveFormats)); ++i)
        if (kSaveFormats[i] == m_nSaveFormat)
            m_wndFormat->setCurrentIndex(i);
}

void CMarkupFile::OnOK()
{
    // A page that was never opened has no controls to read and keeps the values it was given.
    if (!IsCreated())
        return;
    m_strExtension = m_pExtension->text();
    m_strDefaultFile = m_wndBrowse->text();
    const int index = m_wndFormat->currentIndex();
    // With nothing chosen the stored format stays, even one the list does not offer.
    if (index >= 0 && index < int(std::size(kSaveFormats)))
        m_nSaveFormat = kSaveFormats[index];
}
