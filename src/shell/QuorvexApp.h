// The application object: start-up and exit of every run, the single-instance hand-over, the
// commands of the application (File Open, Close All, Open From Internet), opening files (also
// out of ZIP archives and from internet addresses), the recent-file lists and the DDE commands.
#pragma once

#include "app/QXCommandLineInfo.h"
#include "frame/Application.h"
#include "platform/Types.h"

#include <QCursor>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CMainFrame;
class CQuorvexDoc;
class CRecentFileList;
class QWidget;
namespace qx::app {
class CInstanceChecker;
}
namespace qx::hotfolder {
class CHotFolders;
}

class CQuorvexApp : public QObject, public qx::frame::CApplication {
    Q_OBJECT
public:
    // The kit's registry base when no translated resource library is loaded.
    static constexpr char kRegistryBase[] = "GUI_700";
    static constexpr int kCursorCount = 17;

    CQuorvexApp();
    ~CQuorvexApp() override;
    CQuorvexApp(const CQuorvexApp&) = delete;
    CQuorvexApp& operator=(const CQuorvexApp&) = delete;

    // The start-up sequence; FALSE ends the run (ExitInstance follows either way). arguments
    // are the command line without the program name.
    BOOL InitInstance(const QStringList& arguments);
    // Undoes what start-up set up; the process exit code.
    int ExitInstance();

    // ---- opening files -----------------------------------------------------------------
    // Every open that shows its document ends here. ZIP archives open one window per drawing
    // entry; the last document that opened, or null.
    CQuorvexDoc* OpenDocumentFile(const QString& path) override;
    BOOL WasOpenCancelled() const override { return m_bOpenCancelled; }
    // The document machinery's own open (no archive test): a document and its window, or null.
    CQuorvexDoc* OpenDocumentFileDirect(const QString& path);
    void AddToRecentFileList(const QString& path);
    CQuorvexDoc* OpenFromUrl(const QString& text) override;

    // ---- commands ----------------------------------------------------------------------
    void OnFileOpen() override;
    // The folder the Open dialog starts in.
    QString GetOpenFolder() const;
    void OnCloseAll() override;
    BOOL OnUpdateCloseAll() const { return TRUE; }
    void OnOpenFromInternet() override;
    // Batch Convert (32805): the batch conversion dialog, then the conversion of its list.
    void OnBatchConvert() override;
    BOOL OnUpdateBatchConvert() const { return TRUE; }
    // Batch Print (32804): the batch print dialog, then the printing of its list.
    void OnBatchPrint() override;
    void OnHotFolderPrinting() override;
    BOOL OnUpdateBatchPrint() const { return TRUE; }
    // The open-failure dialog, when the setting asks for it and somebody is there to see it,
    // unless a message shown since `messagesBefore` (qx::MessagesShown) already said why the file
    // did not open: a file refused by a limit is not also called unrecognised, nor is one whose
    // load was stopped with Escape.
    void ReportOpenFailure(int messagesBefore);
    // A DDE execute string; TRUE when a command was recognised.
    BOOL OnDDECommand(const QString& command);

    // ---- hot folders -------------------------------------------------------------------
    // Starting sets the active flag whatever the watch answered; both stops clear it.
    void StartHotFolder(const QString& folder) override;
    void StopHotFolder(const QString& folder) override;
    void StopAllHotFolders() override;
    // Prints a file added to the hot folder by a run of the program itself.
    void HotFolderPrint(const QString& path);
    qx::hotfolder::CHotFolders& GetHotFolders();

    // ---- accessors ---------------------------------------------------------------------
    CMainFrame* GetMainFrame() const override { return m_pMainFrame.get(); }
    const CQXCommandLineInfo& GetCommandLineInfo() const override { return m_cmdInfo; }
    BOOL IsUnattended() const override { return m_bUnattended; }
    void SetUnattended(BOOL unattended) { m_bUnattended = unattended; }
    BOOL IsExplorerAvailable() const override { return !m_bNoExplorer; }
    int IsHotFolderActive() const override { return m_bHotFolderActive; }
    const QString& GetHelpFile() const { return m_szHelpFile; }
    const QString& GetAppName() const override { return m_strName; }
    const QString& GetRegistryBase() const override { return m_strRegistryBase; }
    CRecentFileList* GetRecentFileList() const override { return m_pRecentFileList.get(); }
    CRecentFileList* GetShortList() const override { return m_pShortList.get(); }
    // The tool cursors by their order in the cursor table (1 to 17).
    const QCursor& GetCursor(int index) const override;
    // Hidden runs keep the main window from ever showing.
    void SetHiddenRun(bool hidden) { m_bHiddenRun = hidden; }
    bool IsHiddenRun() const { return m_bHiddenRun; }
    // The process exit code after a run that InitInstance ended.
    void SetExitCode(int code) { m_nExitCode = code; }
    int GetExitCode() const { return m_nExitCode; }

    void ShowHelpTopic(QWidget* parent, const QString& topic) override;
    static double GetProfileDouble(const QString& section, const QString& entry, double defaultValue);
    static BOOL WriteProfileDouble(const QString& section, const QString& entry, double value);

    // Printer defaults (section "Printer Defaults"), filled by the printing code.
    void LoadPrinterDefaults();
    void SavePrinterDefaults();

    // The kit's hooks: registers the context menus and honours a pending "ResetGUI"; the
    // stored window placement is not restored during an unattended run.
    void PreLoadState();
    BOOL ReloadWindowPlacement(CMainFrame* frame) override;

    void LoadCursors();

    // How DDE commands reach the document's conversion and the markup's XML reader; tests put
    // recorders here.
    std::function<BOOL(CQuorvexDoc& document, const QString& output, int format)> m_convertDocument;
    std::function<BOOL(CQuorvexDoc& document, const QString& xml)> m_addXmlMarkup;

    BOOL m_bExtractingArchive = 0;
    BOOL m_bOpenCancelled = FALSE;
    BOOL m_bNoExplorer = 0;
    BOOL m_bUnattended = 0;
    BOOL m_bHotFolderActive = 0;

private:
    // Step 13: hands the command line's file to the first instance. TRUE when this start ends.
    bool HandOverToFirstInstance();
    // Step 33: opens the command line's file (or internet address). FALSE ends the run.
    BOOL ProcessShellCommand();
    // The hand-over and DDE server; answers a hand-over path or a command.
    void StartInstanceServer();

    QString m_szHelpFile;
    QString m_strName;
    QString m_strRegistryBase;
    std::array<QCursor, kCursorCount> m_cursors;
    std::unique_ptr<CRecentFileList> m_pShortList;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    std::unique_ptr<qx::app::CInstanceChecker> m_pInstanceChecker;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<qx::hotfolder::CHotFolders> m_pHotFolders;
    CQXCommandLineInfo m_cmdInfo;
    bool m_bHiddenRun = false;
    int m_nExitCode = 0;
};

// The application object of the running program; null before it exists.
CQuorvexApp* TheApp();
