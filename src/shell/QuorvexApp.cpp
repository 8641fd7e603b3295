#include "shell/QuorvexApp.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include "markup/elements/ElementText.h"
#include "batch/NewFolder.h"
#include "app/DesktopAssociation.h"
#include "app/PrivateFolder.h"
#include "app/RecentFileList.h"
#include "app/Settings.h"
#include "app/CommandLineSwitches.h"
#include "app/UrlDownload.h"
#include "shell/InstanceChecker.h"
#include "shell/UnattendedRuns.h"
#include "shell/WindowlessRun.h"
#include "convert/ArchiveDrawings.h"
#include "convert/UnattendedConversion.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/FormatError.h"
#include "util/controls/QXCFileDialog.h"
#include "frame/ChildFrame.h"
#include "frame/HelpWindow.h"
#include "frame/IconSet.h"
#include "frame/InternetOpen.h"
#include "frame/MainFrame.h"
#include "frame/SplashWnd.h"
#include "hotfolder/HotFolderPopup.h"
#include "hotfolder/HotFolders.h"
#include "markup/Annotate.h"
#include "model/ExpansionLimit.h"
#include "model/MemoryBudget.h"
#include "platform/PluginLibrary.h"
#include "platform/ProfileStore.h"
#include "platform/Prompt.h"
#include "util/ClassesRoot.h"
#include "util/PathHelpers.h"
#include "util/TextFileLines.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <climits>
#include <cstdio>
#include <thread>

namespace {

CQuorvexApp* g_app = nullptr;

// The edition word of this build: the application name, the checker name and the window caption
// carry it.
constexpr char kEdition[] = "Pro";
constexpr int kSplashDisplayMs = 5000;
const QString kWorkspace = QStringLiteral("Workspace (Unicode)");
// How long a second start waits for the first instance to take its file before it opens the
// file itself (milliseconds, profile value "HandOverWait").
constexpr int kDefaultHandOverWaitMs = 5000;

int HandOverWaitMs()
{
    return std::clamp(
        qx::Profile().GetProfileInt(kWorkspace, QStringLiteral("HandOverWait"), kDefaultHandOverWaitMs), 100,
        60000);
}

// The message boxes of an interactive run.
class WindowPrompt : public qx::Prompt {
public:
    qx::PromptAnswer Ask(const QString& text, const QString& caption, qx::PromptButtons buttons,
                         qx::PromptIcon icon, qx::PromptAnswer defaultAnswer) override
    {
        using qx::PromptAnswer;
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(caption);
        box.setText(text);
        switch (icon) {
        case qx::PromptIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case qx::PromptIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case qx::PromptIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case qx::PromptIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case qx::PromptIcon::None:
            break;
        }
        QMessageBox::StandardButtons set = QMessageBox::Ok;
        switch (buttons) {
        case qx::PromptButtons::Ok:
            set = QMessageBox::Ok;
            break;
        case qx::PromptButtons::OkCancel:
            set = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case qx::PromptButtons::YesNo:
            set = QMessageBox::Yes | QMessageBox::No;
            break;
        case qx::PromptButtons::YesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case qx::PromptButtons::RetryCancel:
            set = QMessageBox::Retry | QMessageBox::Cancel;
            break;
        }
        box.setStandardButtons(set);
        const auto toButton = [](PromptAnswer a) {
            switch (a) {
            case PromptAnswer::Cancel:
                return QMessageBox::Cancel;
            case PromptAnswer::Yes:
                return QMessageBox::Yes;
            case PromptAnswer::No:
                return QMessageBox::No;
            case PromptAnswer::Retry:
                return QMessageBox::Retry;
            case PromptAnswer::Ok:
                break;
            }
            return QMessageBox::Ok;
        };
        box.setDefaultButton(toButton(defaultAnswer));
        switch (box.exec()) {
        case QMessageBox::Cancel:
            return PromptAnswer::Cancel;
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        case QMessageBox::Retry:
            return PromptAnswer::Retry;
        default:
            return PromptAnswer::Ok;
        }
    }
};

WindowPrompt g_windowPrompt;

} // namespace

CQuorvexApp* TheApp()
{
    return g_app;
}

CQuorvexApp::CQuorvexApp()
{
    g_app = this;
    // The help file is the program's path with its extension replaced by "chm".
    const QString program = QCoreApplication::applicationFilePath();
    const QString ext = qx::util::FindExtension(program);
    m_szHelpFile = ext.isNull() || !qx::util::FindFileName(program).contains(u'.')
                       ? program + QStringLiteral(".chm")
                       : program.left(program.size() - ext.size()) + QStringLiteral("chm");
    m_strName = QStringLiteral("Quorvex ") + QLatin1String(kEdition);
    m_strRegistryBase = QLatin1String(kRegistryBase);
    m_convertDocument = [](CQuorvexDoc& document, const QString& output, int format) {
        return document.ConvertTo(output, format, nullptr, 0.0, nullptr);
    };
    // Markup text from another program names no folder of its own: every picture or sound file
    // it names is asked about before it is read.
    m_addXmlMarkup = [](CQuorvexDoc& document, const QString& xml) {
        const HRESULT hr = document.GetAnnotate()->LoadXml(xml);
        if (CQuorvexView* view = document.GetFirstView())
            view->RedrawDrawing();
        return SUCCEEDED(hr) ? TRUE : FALSE;
    };
}

CQuorvexApp::~CQuorvexApp()
{
    m_pMainFrame.reset();
    m_pHotFolders.reset();
    // Windows made after this application (another one in the same process) show their icons.
    qx::frame::SetIconsWanted(true);
    if (g_app == this)
        g_app = nullptr;
}

BOOL CQuorvexApp::InitInstance(const QStringList& arguments)
{
    // 1. The checker is named by the product, its edition and "64".
    m_pInstanceChecker = std::make_unique<qx::app::CInstanceChecker>(
        QStringLiteral("Quorvex") + QLatin1String(kEdition) + QStringLiteral("64"));
    // 5. The help file.
    // 8. Settings needed before anything else, and the drawing scales.
    theSettings.LoadStartupSettings();
    theSettings.LoadDrawingScales();
    // 9. The command line.
    ParseCommandLine(m_cmdInfo, arguments);
    // Message boxes need a person; runs without one answer on stderr.
    if (!m_cmdInfo.IsUnattended()) {
        qx::SetPrompt(&g_windowPrompt);
        qx::docview::SetMarkupDialogs(&qx::markupui::WindowMarkupDialogs());
        qx::batch::InstallNewFolderDialog();
    }

    // 10. -associate registers an extension and ends the run.
    if (m_cmdInfo.m_bAssociate) {
        const QString ext =
            m_cmdInfo.m_strAssociateExt.isEmpty() ? QStringLiteral("plt") : m_cmdInfo.m_strAssociateExt;
        const BOOL stored = qx::util::RegisterFileAssociation(ext, TRUE);
        const BOOL desktop =
            qx::app::RegisterDesktopAssociation(ext, QCoreApplication::applicationFilePath());
        if (!stored || !desktop) {
            std::fprintf(stderr, "Quorvex: the extension \"%s\" could not be registered\n",
                         ext.toLocal8Bit().constData());
            m_nExitCode = 1;
        }
        return FALSE;
    }
    // 11.
    m_bUnattended =
        (m_cmdInfo.m_bPrintConfig || m_cmdInfo.m_bConvert || m_cmdInfo.m_bAnalyze || m_cmdInfo.m_bLogOnly ||
         m_cmdInfo.m_bMerge || m_cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrint ||
         m_cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo)
            ? TRUE
            : FALSE;
    // 12. The short recent-file list.
    m_pShortList =
        std::make_unique<CRecentFileList>(QStringLiteral("Short List"), QStringLiteral("File %d"), 2, 30);
    m_pShortList->ReadList();
    // 13. Single instance, for interactive starts only: an unattended run never hands its work
    // to a window that somebody is using.
    if (!m_cmdInfo.IsUnattended() && (m_cmdInfo.m_bSingleInstance || theSettings.SingleInstance) &&
        HandOverToFirstInstance())
        return FALSE;
    // There is no embedding or automation server here: such a start is an ordinary one.
    // 15. No empty document at start.
    if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew)
        m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
    // 17. No translated resources are loaded, so the layout lives under the plain base.
    m_strRegistryBase = QLatin1String(kRegistryBase);
    // 18. -resetgui asks the next start for the default layout and ends the run.
    if (m_cmdInfo.m_bResetGui) {
        qx::Profile().WriteProfileInt(QString::fromLatin1(kKitSection), QStringLiteral("ResetGUI"), 1);
        if (!qx::Profile().Flush())
            m_nExitCode = 1;
        return FALSE;
    }
    // The conversions and reports need no window: they read the settings the main frame would
    // read and end here, before any window is made.
    if (qx::app::IsWindowlessStart(m_cmdInfo)) {
        m_bHiddenRun = true;
        qx::app::LoadWindowlessSettings(m_cmdInfo);
        m_nExitCode = qx::convert::RunUnattendedConversion(m_cmdInfo, theSettings);
        qx::app::StoreCommandLineSwitches(m_cmdInfo);
        return FALSE;
    }
    // 19. The kit reads its stored state.
    PreLoadState();
    // 21. The standard recent-file list.
    m_pRecentFileList = std::make_unique<CRecentFileList>(QStringLiteral("Recent File List"),
                                                          QStringLiteral("File%d"), 11, 40);
    m_pRecentFileList->ReadList();
    // 22. The tools' cursors are for a person at the window.
    if (!m_bUnattended)
        LoadCursors();
    // 24.
    m_bNoExplorer = m_cmdInfo.m_bNe ? TRUE : FALSE;
    // 25. The main frame reads the stored settings as it is made. Its windows, the document
    // windows among them, show the program's own icon.
    qx::frame::SetIconsWanted(!m_bUnattended);
    if (!m_bUnattended)
        QApplication::setWindowIcon(qx::hotfolder::ProgramIcon());
    m_pMainFrame = std::make_unique<CMainFrame>(this);
    m_pMainFrame->setWindowTitle(m_strName);
    m_pMainFrame->RestoreWindowState();
    // 27. The frame read them as it was made; a run without a person changed none since (its
    // frame builds no panes), so only a window's start reads them again.
    if (!m_bUnattended)
        theSettings.LoadFromRegistry();
    // 29. Conversion log and multi-file switches.
    qx::app::ApplyCommandLineSwitches(m_cmdInfo);
    // 30. The unattended modes end the run here.
    if (qx::app::RunUnattendedModes(*this, m_cmdInfo))
        return FALSE;
    // 31.
    if ((m_cmdInfo.m_bFileList || m_cmdInfo.m_bPenTable) && !m_cmdInfo.m_bPrintConfig)
        m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
    // 32.
    if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrint ||
        m_cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo)
        theSettings.PrintWithoutDialog = 1;
    // 33.
    if (!ProcessShellCommand())
        return FALSE;
    // 34. The main window, then the splash picture over it (not for embedding or automation).
    if (!m_bHiddenRun) {
        m_pMainFrame->show();
        m_pMainFrame->raise();
        CSplashWnd::SetOptions(m_cmdInfo.m_bShowSplash,
                               theSettings.ProgramFolder + QStringLiteral("quorvex.png"), kSplashDisplayMs);
        CSplashWnd::ShowSplash(m_pMainFrame.get());
    }
    // 35.
    m_pMainFrame->setAcceptDrops(true);
    // 36.
    if (theSettings.RememberPrinter)
        LoadPrinterDefaults();
    // 37.
    qx::app::ApplyAfterStartSwitches(*this, m_cmdInfo);
    // 38. From now on later starts hand their files to this instance.
    StartInstanceServer();
    m_pInstanceChecker.reset();
    return TRUE;
}

bool CQuorvexApp::HandOverToFirstInstance()
{
    if (!m_pInstanceChecker->IsAnotherInstanceRunning())
        return false;
    const int wait = HandOverWaitMs();
    if (!m_pInstanceChecker->ActivateRunningInstance(QString(), wait))
        return false;
    if (m_cmdInfo.m_strFileName.isEmpty())
        return true;
    // The first instance runs in another folder: it gets full paths (an address stays as it is).
    // When it does not take the files in time, this start opens them itself.
    for (QString path : QStringList{m_cmdInfo.m_strFileName} + m_cmdInfo.m_strMoreFiles) {
        if (!qx::util::IsInternetUrl(path))
            path = QFileInfo(path).absoluteFilePath();
        if (!m_pInstanceChecker->HandOverFile(path, wait))
            return false;
    }
    return true;
}

BOOL CQuorvexApp::ProcessShellCommand()
{
    switch (m_cmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileOpen: {
        // Every file named opens, in the order given; the run ends only when none of them did.
        bool any = false;
        for (const QString& path : QStringList{m_cmdInfo.m_strFileName} + m_cmdInfo.m_strMoreFiles) {
            if (qx::util::IsInternetUrl(path)) {
                OpenFromUrl(path);
                any = true;
                continue;
            }
            const int messages = qx::MessagesShown();
            if (OpenDocumentFile(path)) {
                any = true;
                continue;
            }
            // It says why instead of vanishing without a word.
            std::fprintf(stderr, "Quorvex: %s could not be opened\n", path.toLocal8Bit().constData());
            ReportOpenFailure(messages);
        }
        if (any)
            return TRUE;
        m_nExitCode = 1;
        return FALSE;
    }
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Prints and ends the run either way.
        qx::app::PrintFromCommandLine(*this, m_cmdInfo);
        return FALSE;
    default:
        return TRUE;
    }
}

void CQuorvexApp::StartInstanceServer()
{
    if (!m_pInstanceChecker || m_pInstanceChecker->IsAnotherInstanceRunning())
        return;
    qx::app::CInstanceServer::Handlers handlers;
    handlers.activate = [this] {
        if (m_pMainFrame && !m_bHiddenRun)
            m_pMainFrame->ActivateFrame();
    };
    handlers.open = [this](const QString& path) -> BOOL {
        if (m_pMainFrame)
            m_pMainFrame->OnHandOver(path);
        return TRUE;
    };
    handlers.dde = [this](const QString& command) { return OnDDECommand(command); };
    handlers.quit = [](int code) { QCoreApplication::exit(code); };
    m_pInstanceChecker->RegisterFirstInstance(std::move(handlers));
}

int CQuorvexApp::ExitInstance()
{
    // Hot-folder files still waiting for their print: printed before the program ends, a few at a
    // time as always, unless the user drops them.
    if (m_pHotFolders && !m_bUnattended) {
        const int waiting = m_pHotFolders->GetQueue().GetWaiting();
        if (waiting > 0 &&
            qx::CurrentPrompt().Ask(
                QStringLiteral("%1 file(s) in the hot folder are still waiting to be printed.\n"
                               "Print them before Quorvex ends?")
                    .arg(waiting),
                QStringLiteral("Hot Folder Printing"), qx::PromptButtons::YesNo, qx::PromptIcon::Question,
                qx::PromptAnswer::Yes) == qx::PromptAnswer::No)
            m_pHotFolders->GetQueue().DropWaiting();
    }
    // Closing the frame closes the documents and stores the settings.
    m_pMainFrame.reset();
    qx::docview::SetMarkupDialogs(nullptr);
    if (m_pHotFolders)
        m_pHotFolders->Shutdown();
    qx::app::CInstanceChecker::ForgetFirstInstance();
    // An unattended run keeps the user's printer and recent files as they were.
    if (!m_bUnattended) {
        SavePrinterDefaults();
        if (m_pShortList)
            m_pShortList->WriteList();
        if (m_pRecentFileList)
            m_pRecentFileList->WriteList();
        qx::Profile().Flush();
    }
    m_pShortList.reset();
    m_pRecentFileList.reset();
    qx::SetPrompt(nullptr);
    return m_nExitCode;
}

// ---- opening files ------------------------------------------------------------------------------

CQuorvexDoc* CQuorvexApp::OpenDocumentFileDirect(const QString& path)
{
    if (!m_pMainFrame || path.isEmpty())
        return nullptr;
    // A document that is open already comes to the front instead of opening twice.
    if (CChildFrame* open = m_pMainFrame->FindDocumentWindow(QFileInfo(path).absoluteFilePath())) {
        m_pMainFrame->GetMdiArea()->setActiveSubWindow(open);
        return open->GetDocument();
    }
    auto document = std::make_unique<CQuorvexDoc>();
    if (!document->OnOpenDocument(QFileInfo(path).absoluteFilePath())) {
        m_bOpenCancelled = document->WasLoadCancelled();
        return nullptr;
    }
    CChildFrame* child = m_pMainFrame->AddDocumentWindow(std::move(document));
    AddToRecentFileList(QFileInfo(path).absoluteFilePath());
    return child->GetDocument();
}

CQuorvexDoc* CQuorvexApp::OpenDocumentFile(const QString& path)
{
    m_bOpenCancelled = FALSE;
    if (!qx::convert::StartsWithArchiveSignature(path))
        return OpenDocumentFileDirect(path);

    CQuorvexDoc* last = nullptr;
    m_bExtractingArchive = TRUE;
    qx::convert::ExtractArchiveDrawings(
        path, qx::model::DocumentBudget(theSettings), [&](const qx::convert::ARCHIVEDRAWING& entry) {
            // Escape during one entry's load stops the whole archive.
            if (m_bOpenCancelled)
                return false;
            auto document = std::make_unique<CQuorvexDoc>();
            if (!m_pMainFrame || !document->OnOpenDocument(entry.drawing)) {
                m_bOpenCancelled = document->WasLoadCancelled();
                return false;
            }
            // The window shows the entry's name; its markup is saved beside the archive.
            document->SetPathName(entry.shownPath);
            document->SetTempFilePath(entry.drawing);
            CChildFrame* child = m_pMainFrame->AddDocumentWindow(std::move(document));
            child->SetKeepAlive(entry.folder);
            last = child->GetDocument();
            return true;
        });
    m_bExtractingArchive = FALSE;
    AddToRecentFileList(QFileInfo(path).absoluteFilePath());
    return last;
}

void CQuorvexApp::AddToRecentFileList(const QString& path)
{
    if (m_bExtractingArchive)
        return;
    if (m_pShortList)
        m_pShortList->Add(path);
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

namespace {

// Downloads on a thread of its own while the window shows how much has come and offers Cancel;
// the window stays responsive however slow the server is.
qx::app::DownloadResult DownloadShowingProgress(const QString& url, const qx::app::DownloadLimits& limits,
                                                QWidget* parent)
{
    std::atomic<qint64> received{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    qx::app::DownloadResult result;
    QProgressDialog dialog(QStringLiteral("Downloading %1").arg(url), QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("DownloadProgress"));
    dialog.setWindowTitle(QStringLiteral("Open From Internet"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&cancelled] { cancelled = true; });

    std::thread worker([&] {
        result = qx::app::DownloadUrl(url, limits, [&](qint64 got, qint64 declared) {
            received = got;
            total = declared;
            return !cancelled.load();
        });
        done = true;
    });
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (done) {
            loop.quit();
            return;
        }
        // The bar counts kilobytes: it takes ints, and files may pass 2 GB.
        const qint64 got = received;
        const qint64 declared = total;
        if (declared > 0) {
            dialog.setMaximum(static_cast<int>(std::min<qint64>(declared / 1024, INT_MAX)));
            dialog.setValue(static_cast<int>(std::min<qint64>(got / 1024, dialog.maximum())));
        }
        dialog.setLabelText(QStringLiteral("Downloading %1\n%2 KB received").arg(url).arg(got / 1024));
    });
    tick.start(100);
    dialog.show();
    loop.exec();
    worker.join();
    return result;
}

} // namespace

CQuorvexDoc* CQuorvexApp::OpenFromUrl(const QString& text)
{
    m_bOpenCancelled = FALSE;
    // Whatever stops the open is said: in a box at the window, on stderr without one.
    const auto sayWhyNot = [&](const QString& why) {
        qx::ShowMessage(text + QStringLiteral(": ") + why, m_strName, qx::PromptIcon::Warning);
    };
    if (!qx::util::IsInternetUrl(text)) {
        // A file:// address names a file here; anything else is taken as a path.
        const QUrl url(text);
        const QString path = url.isLocalFile() ? url.toLocalFile() : text;
        if (!QFileInfo(path).isFile()) {
            sayWhyNot(url.isLocalFile() || url.scheme().isEmpty()
                          ? QStringLiteral("there is no such file.")
                          : QStringLiteral("only http, https, ftp and file addresses can be opened."));
            return nullptr;
        }
        const int messages = qx::MessagesShown();
        CQuorvexDoc* document = OpenDocumentFile(path);
        if (!document)
            ReportOpenFailure(messages);
        return document;
    }
    const qx::app::DownloadLimits limits = qx::app::DownloadLimitsFromProfile();
    const qx::app::DownloadResult download = m_pMainFrame && !m_bHiddenRun
                                                 ? DownloadShowingProgress(text, limits, m_pMainFrame.get())
                                                 : qx::app::DownloadUrl(text, limits);
    if (!download.ok()) {
        sayWhyNot(download.error);
        return nullptr;
    }
    const int messages = qx::MessagesShown();
    CQuorvexDoc* document = OpenDocumentFile(download.localPath);
    if (!document) {
        ReportOpenFailure(messages);
        return nullptr;
    }
    document->SetOpenedFromInternet(TRUE);
    document->SetTempFilePath(download.localPath);
    if (CChildFrame* child = m_pMainFrame->FindDocumentWindow(document))
        child->SetKeepAlive(download.folder);
    return document;
}

// ---- commands -----------------------------------------------------------------------------------

QString CQuorvexApp::GetOpenFolder() const
{
    // Where the user works now: beside the active document, else where the last file came from.
    if (m_pMainFrame)
        if (CChildFrame* child = m_pMainFrame->MDIGetActive(); child && child->GetDocument())
            if (const QFileInfo file(child->GetDocument()->GetPathName()); file.isFile())
                return file.absolutePath();
    // The stored folder may be the sample folder that was never made: a folder that is not
    // there would end up as a file name in the dialog's name box.
    if (QFileInfo(theSettings.GetLastLoadPath()).isDir())
        return theSettings.GetLastLoadPath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void CQuorvexApp::OnFileOpen()
{
    QString filter;
    theSettings.BuildOpenFilter(filter);
    const QStringList filters = QXCFileDialog::FilterEntries(filter);
    const int index = std::clamp(theSettings.LastFileType, 0, std::max(0, int(filters.size()) - 1));
    QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly, filter,
                         m_pMainFrame.get());
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(GetOpenFolder());
    dialog.SetFilterIndex(index);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QStringList paths = dialog.selectedFiles();
    const QString selected = dialog.GetSelectedFilterText();
    if (paths.isEmpty())
        return;
    theSettings.LastFileType = std::max(0, int(filters.indexOf(selected)));
    bool first = true;
    for (const QString& path : paths) {
        if (CProject::IsProjectFile(path) != 0) {
            if (m_pMainFrame)
                m_pMainFrame->LoadProject(path);
            continue;
        }
        const int messages = qx::MessagesShown();
        CQuorvexDoc* document = OpenDocumentFile(path);
        if (first) {
            theSettings.GetLastLoadPath() = QFileInfo(path).absolutePath();
            first = false;
        }
        if (!document)
            ReportOpenFailure(messages);
    }
}

void CQuorvexApp::OnCloseAll()
{
    if (!m_pMainFrame)
        return;
    for (CChildFrame* child : m_pMainFrame->GetDocumentWindows())
        child->close();
}

void CQuorvexApp::OnOpenFromInternet()
{
    CInternetOpen dialog(m_pMainFrame.get());
    if (dialog.exec() == QDialog::Accepted)
        OpenFromUrl(dialog.GetUrl().trimmed());
}

void CQuorvexApp::ReportOpenFailure(int messagesBefore)
{
    if (!theSettings.ShowUnknownFormatMessage || m_bUnattended || !m_pMainFrame || m_bHiddenRun ||
        m_bOpenCancelled || qx::MessagesShown() != messagesBefore)
        return;
    CFormatError dialog(m_pMainFrame.get());
    if (dialog.exec() == QDialog::Accepted)
        theSettings.ShowUnknownFormatMessage = dialog.m_bDontShowAgain ? 0 : 1;
}

// ---- accessors and hooks ------------------------------------------------------------------------

const QCursor& CQuorvexApp::GetCursor(int index) const
{
    return m_cursors[static_cast<size_t>(std::clamp(index, 1, kCursorCount) - 1)];
}

void CQuorvexApp::LoadCursors()
{
    for (int i = 0; i < kCursorCount; ++i)
        m_cursors[static_cast<size_t>(i)] = ToolCursorFromResource(ToolCursorResourceAt(i + 1));
}

void CQuorvexApp::PreLoadState()
{
    // A reset asked for by the last run: the stored layout goes, and the request with it.
    const QString section = QString::fromLatin1(kKitSection);
    if (qx::Profile().GetProfileInt(section, QStringLiteral("ResetGUI"), 0) != 0) {
        qx::Profile().DeleteSection(section);
        qx::Profile().Flush();
    }
}

BOOL CQuorvexApp::ReloadWindowPlacement(CMainFrame* frame)
{
    if (m_bUnattended || !frame)
        return TRUE;
    const QString section = QString::fromLatin1(kKitSection);
    QByteArray geometry, state;
    if (qx::Profile().GetProfileBinary(section, m_strRegistryBase + QStringLiteral("-Geometry"), geometry))
        frame->restoreGeometry(geometry);
    if (qx::Profile().GetProfileBinary(section, m_strRegistryBase + QStringLiteral("-State"), state))
        frame->restoreState(state);
    return TRUE;
}

void CQuorvexApp::ShowHelpTopic(QWidget*, const QString& topic)
{
    // A run without a person shows no window, help included.
    if (m_bUnattended)
        return;
    // The compressed help file lies in the program's folder, beside the help file name the
    // program derives from its own; it keeps its name when the program file is renamed.
    const QString helpFile = QFileInfo(m_szHelpFile).absolutePath() + QStringLiteral("/quorvex.qch");
    if (qx::frame::CHelpWindow* window = qx::frame::CHelpWindow::Instance(helpFile, GetMainFrame()))
        window->ShowTopic(topic);
}

double CQuorvexApp::GetProfileDouble(const QString& section, const QString& entry, double defaultValue)
{
    return qx::Profile().GetProfileDouble(section, entry, defaultValue);
}

BOOL CQuorvexApp::WriteProfileDouble(const QString& section, const QString& entry, double value)
{
    return qx::Profile().WriteProfileDouble(section, entry, value) ? TRUE : FALSE;
}
