/*
 * Lets the user start and stop the watch of a folder from a dialog. The caller fills the public
 * members, InitDialog copies them to the controls, and accept copies them back. Start and Stop act
 * on the application at once, without waiting for Close, so InitDialog also records whether a
 * watch was on and of which folder, and reject uses that record to undo. While a watch is on,
 * m_strFolder has to name its folder, since stopping goes by that name.
 */
#include "hotfolder/HotFolderPrinting.h"

#include "app/Settings.h"
#include "frame/Application.h"
#include "platform/Prompt.h"
#include "util/controls/GetFolderControl.h"
#include "util/controls/BrowseEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(int id, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    // Push buttons in a QDialog are auto-default: one with the focus would take Enter away from
    // Close, the default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CHotFolderPrinting::CHotFolderPrinting(qx::frame::CApplication& app, QWidget* parent)
    : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("309"));
    setWindowTitle(QStringLiteral("Hot Folder Printing"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Hot Folder Settings"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Folder to Monitor:"), group), 0, 0, 1, 2);
    m_pFolder = new CBCGPMyEdit(group);
    m_pFolder->setObjectName(QStringLiteral("1150"));
    m_pFolder->EnableFolderBrowseButton();
    m_pFolder->setMinimumWidth(380);
    grid->addWidget(m_pFolder, 1, 0, 1, 2);
    grid->addWidget(
        new QLabel(QStringLiteral("Printer Configuration File (leave blank to use default settings):"),
                   group),
        2, 0, 1, 2);
    m_pConfiguration = new CBCGPMyEdit(group);
    m_pConfiguration->setObjectName(QStringLiteral("1444"));
    grid->addWidget(m_pConfiguration, 3, 0, 1, 2);
    m_pStart = Button(1446, "Start Monitoring", group);
    m_pStop = Button(1445, "Stop Monitoring", group);
    grid->addWidget(m_pStart, 4, 0);
    grid->addWidget(m_pStop, 4, 1);
    m_pAutomatic =
        new QCheckBox(QStringLiteral("&Start monitoring automatically when application restarts"), group);
    m_pAutomatic->setObjectName(QStringLiteral("1447"));
    grid->addWidget(m_pAutomatic, 5, 0, 1, 2);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    QPushButton* close = Button(1, "Close", this);
    close->setDefault(true);
    m_pCloseToTray = Button(3, "Close and Minimize to Tray", this);
    QPushButton* cancel = Button(2, "Cancel", this);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(m_pCloseToTray);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_pStart, &QPushButton::clicked, this, &CHotFolderPrinting::OnStartMonitoring);
    connect(m_pStop, &QPushButton::clicked, this, &CHotFolderPrinting::OnStopMonitoring);
    connect(close, &QPushButton::clicked, this, &CHotFolderPrinting::accept);
    connect(m_pCloseToTray, &QPushButton::clicked, this, [this] {
        // Set before accept(), which ends the dialog, so that the flag is in place when the caller
        // reads the result.
        m_bCloseToTray = TRUE;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &CHotFolderPrinting::reject);
}

void CHotFolderPrinting::showEvent(QShowEvent* event)
{
    // InitDialog may already have run before the first show. Running it again would overwrite what
    // the user typed and the state kept for Cancel.
    if (!m_bInitialised)
        InitDialog();
    QDialog::showEvent(event);
}

void CHotFolderPrinting::InitDialog()
{
    m_bInitialised = true;
    m_pConfiguration->EnableFileBrowseButton(
        QStringLiteral("ini"),
        QStringLiteral("Print Configuration File (*.ini)|*.ini|All Files (*.*)|*.*||"));
    m_pConfiguration->SetDialogTitle(QStringLiteral("Select Print Configuration File"));
    m_pConfiguration->setText(m_strConfiguration);
    m_pFolder->setText(m_strFolder);
    m_pAutomatic->setChecked(m_bStartAutomatically != FALSE);
    // reject() compares against these two values, so they are taken before a button can change the
    // watch.
    m_bMonitoringAtOpening = m_app.IsHotFolderActive() ? TRUE : FALSE;
    m_strFolderAtOpening = m_strFolder;
    UpdateControls();
}

void CHotFolderPrinting::UpdateControls()
{
    const bool active = m_app.IsHotFolderActive() != 0;
    // Locked while a watch is on, so that TakeEdits() in accept() cannot put another name in
    // m_strFolder than the folder being watched.
    m_pFolder->setEnabled(!active);
    m_pConfiguration->setEnabled(!active);
    m_pStart->setEnabled(!active);
    m_pStop->setEnabled(active);
    m_pCloseToTray->setEnabled(active);
}

void CHotFolderPrinting::TakeEdits()
{
    m_strFolder = m_pFolder->text();
    m_strConfiguration = m_pConfiguration->text();
}

void CHotFolderPrinting::OnStartMonitoring()
{
    // Has to come first: the configuration and the folder used below are the members this fills.
    TakeEdits();
    // Every print started from now on uses the configuration, whatever becomes of the dialog.
    theSettings.HotFolderPlotConfig = m_strConfiguration;
    m_app.StartHotFolder(m_strFolder);
    UpdateControls();
    // A folder that is missing, or no folder at all, is not watched: the user hears so at once.
    if (!m_app.IsHotFolderActive()) {
        qx::ShowMessage(qx::util::kTextSelectValidFolder, QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
        m_pFolder->setFocus();
        m_pFolder->selectAll();
    }
}

void CHotFolderPrinting::OnStopMonitoring()
{
    // The folder being watched: the one of the opening or the last start, not the edit's text.
    m_app.StopHotFolder(m_strFolder);
    UpdateControls();
}

// The edits are taken even when no watch is on, so a folder typed but never started still reaches
// the caller.
void CHotFolderPrinting::accept()
{
    m_bStartAutomatically = m_pAutomatic->isChecked() ? TRUE : FALSE;
    TakeEdits();
    QDialog::accept();
}

void CHotFolderPrinting::reject()
{
    // Cancel puts the monitoring back as it was at the opening, of the opening's folder: one
    // started since in its place (Stop, another folder, Start) would go on unseen, as the next
    // opening shows and stops the stored folder.
    const bool active = m_app.IsHotFolderActive() != 0;
    // Opened on /a, then Stop, /b and Start: the folders differ, so /b is stopped here and the
    // next test starts /a again. A watch still on the opening's folder meets neither condition and
    // runs on without a break.
    if (active && (!m_bMonitoringAtOpening || m_strFolder != m_strFolderAtOpening))
        m_app.StopHotFolder(m_strFolder);
    // The state is asked for again because the stop above may have changed it since `active` was
    // read.
    if (m_bMonitoringAtOpening && !m_app.IsHotFolderActive())
        m_app.StartHotFolder(m_strFolderAtOpening);
    QDialog::reject();
}
