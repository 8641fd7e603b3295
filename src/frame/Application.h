// What the main frame, the batch commands and the hot-folder dialog need of the running
// application: opening documents, its own commands, the recent-file lists, the command line,
// help, cursors, the stored window placement and the hot folders. The application object
// implements it and hands itself to the main frame, so that the windows below it never include
// the application's own header.
#pragma once

#include "platform/Types.h"

class CMainFrame;
class CQuorvexDoc;
class CQXCommandLineInfo;
class CRecentFileList;
class QCursor;
class QString;
class QWidget;

namespace qx::frame {

class CApplication {
public:
    // Section of the kit's own values ("ResetGUI" and the stored window layout).
    static constexpr char kKitSection[] = "Settings";

    virtual ~CApplication() = default;

    // Every open of the program ends here; the last document that opened, or null.
    virtual CQuorvexDoc* OpenDocumentFile(const QString& path) = 0;
    // TRUE when the last OpenDocumentFile opened nothing because Escape stopped its load: the
    // file itself may be perfectly good.
    virtual BOOL WasOpenCancelled() const = 0;
    // Opens a path or an internet address as the user asked for it: what stops the open is said
    // (the file is gone, its format is not recognised). The document, or null.
    virtual CQuorvexDoc* OpenFromUrl(const QString& text) = 0;

    // The application's commands.
    virtual void OnFileOpen() = 0;
    virtual void OnCloseAll() = 0;
    virtual void OnOpenFromInternet() = 0;
    virtual void OnBatchConvert() = 0;
    virtual void OnBatchPrint() = 0;
    // Hot Folder Printing (33070): the dialog, its results into the settings, and the frame
    // hidden behind a notification-area icon when asked.
    virtual void OnHotFolderPrinting() = 0;

    virtual CMainFrame* GetMainFrame() const = 0;
    virtual const CQXCommandLineInfo& GetCommandLineInfo() const = 0;
    virtual BOOL IsUnattended() const = 0;
    virtual BOOL IsExplorerAvailable() const = 0;
    virtual const QString& GetAppName() const = 0;
    virtual const QString& GetRegistryBase() const = 0;
    virtual CRecentFileList* GetRecentFileList() const = 0;
    virtual CRecentFileList* GetShortList() const = 0;
    virtual const QCursor& GetCursor(int index) const = 0;
    virtual void ShowHelpTopic(QWidget* parent, const QString& topic) = 0;
    // The stored placement of the main frame; not restored during an unattended run.
    virtual BOOL ReloadWindowPlacement(CMainFrame* frame) = 0;

    virtual int IsHotFolderActive() const = 0;
    virtual void StartHotFolder(const QString& folder) = 0;
    virtual void StopHotFolder(const QString& folder) = 0;
    virtual void StopAllHotFolders() = 0;
};

} // namespace qx::frame
