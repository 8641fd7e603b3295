// The program's help: the pages of its compressed help file, shown beside their contents, index
// and full-text search. One window serves the whole program; it keeps its placement in the
// profile.
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QHelpEngine;
class QLineEdit;
class QTabWidget;

namespace qx::frame {

// Shows help pages; images and linked pages come out of the help file.
class CHelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    CHelpBrowser(QHelpEngine* engine, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QHelpEngine* m_pEngine;
};

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    // The window over the help file at `helpFile`; the engine's own files (the registration and
    // the search index) live in `workFolder`.
    CHelpWindow(const QString& helpFile, const QString& workFolder);
    ~CHelpWindow() override;

    // Opens a topic page by its file name ("markuplayers.htm"); a topic without a page opens
    // the welcome page. FALSE (the window then says so) when the help file could not be read.
    bool ShowTopic(const QString& topic);
    // The URL of a topic's page in the help file; empty when there is no such page.
    QUrl TopicUrl(const QString& topic) const;
    QUrl CurrentUrl() const;
    QHelpEngine* Engine() const { return m_pEngine; }
    // Runs a full-text search as the Search tab does and lists the pages it finds.
    void Search(const QString& words);

    // The program's one help window over `helpFile`, made on first use; it goes when `owner`
    // (the main frame) goes.
    static CHelpWindow* Instance(const QString& helpFile, QObject* owner);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SavePlacement() const;
    void RestorePlacement();

    QString m_helpFile;
    QHelpEngine* m_pEngine = nullptr;
    CHelpBrowser* m_pBrowser = nullptr;
    QTabWidget* m_pTabs = nullptr;
    QLineEdit* m_pIndexFilter = nullptr;
    bool m_bReady = false;
    bool m_bIndexing = false;
    bool m_bShown = false;
    QString m_pendingSearch;
};

} // namespace qx::frame
