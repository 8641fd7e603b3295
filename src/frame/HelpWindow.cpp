#include "frame/HelpWindow.h"

#include "frame/IconSet.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace qx::frame {

namespace {

constexpr char kNamespace[] = "org.quorvex.help";
constexpr char kWelcome[] = "welcome.htm";
const QString kSection = QStringLiteral("Help");
const QString kPlacement = QStringLiteral("Placement");

} // namespace

CHelpBrowser::CHelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), m_pEngine(engine)
{
    setObjectName(QStringLiteral("HelpPage"));
    setOpenExternalLinks(true);
}

QVariant CHelpBrowser::loadResource(int type, const QUrl& name)
{
    if (name.scheme() == u"qthelp")
        return m_pEngine->fileData(name);
    return QTextBrowser::loadResource(type, name);
}

CHelpWindow::CHelpWindow(const QString& helpFile, const QString& workFolder)
    : QWidget(nullptr, Qt::Window), m_helpFile(helpFile)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quorvex Help"));
    setWindowIcon(qx::frame::CommandIcon(57667));
    QDir().mkpath(workFolder);
    // The collection only records which help file is registered; it is ours to write, the help
    // file beside the program may not be.
    m_pEngine = new QHelpEngine(workFolder + QStringLiteral("/quorvex.qhc"), this);
    m_pEngine->setReadOnly(false);
    m_bReady = m_pEngine->setupData();
    if (m_bReady) {
        const QString ns = QString::fromLatin1(kNamespace);
        const QString registered = m_pEngine->documentationFileName(ns);
        if (!registered.isEmpty() && QFileInfo(registered) != QFileInfo(helpFile))
            m_pEngine->unregisterDocumentation(ns);
        if (m_pEngine->documentationFileName(ns).isEmpty())
            m_bReady = m_pEngine->registerDocumentation(helpFile);
        else if (QFileInfo(registered).lastModified() < QFileInfo(helpFile).lastModified()) {
            // A newer build of the same help: register it afresh so its pages and index are read.
            m_pEngine->unregisterDocumentation(ns);
            m_bReady = m_pEngine->registerDocumentation(helpFile);
        }
    }

    m_pBrowser = new CHelpBrowser(m_pEngine, this);
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("HelpTabs"));

    QHelpContentWidget* contents = m_pEngine->contentWidget();
    contents->setObjectName(QStringLiteral("HelpContents"));
    m_pTabs->addTab(contents, QStringLiteral("&Contents"));
    // The chapters show open; their pages are one click away.
    connect(m_pEngine->contentModel(), &QHelpContentModel::contentsCreated, contents,
            [contents] { contents->expandToDepth(0); });
    connect(contents, &QHelpContentWidget::linkActivated, m_pBrowser,
            [this](const QUrl& url) { m_pBrowser->setSource(url); });

    auto* indexPage = new QWidget(m_pTabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    m_pIndexFilter = new QLineEdit(indexPage);
    m_pIndexFilter->setObjectName(QStringLiteral("HelpIndexFilter"));
    m_pIndexFilter->setPlaceholderText(QStringLiteral("Type a keyword"));
    QHelpIndexWidget* index = m_pEngine->indexWidget();
    index->setObjectName(QStringLiteral("HelpIndex"));
    indexLayout->addWidget(m_pIndexFilter);
    indexLayout->addWidget(index, 1);
    m_pTabs->addTab(indexPage, QStringLiteral("&Index"));
    connect(m_pIndexFilter, &QLineEdit::textChanged, index,
            [index](const QString& text) { index->filterIndices(text); });
    connect(m_pIndexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, m_pBrowser,
            [this](const QHelpLink& link, const QString&) { m_pBrowser->setSource(link.url); });
    connect(index, &QHelpIndexWidget::documentsActivated, m_pBrowser,
            [this](const QList<QHelpLink>& links, const QString&) {
                if (!links.isEmpty())
                    m_pBrowser->setSource(links.front().url);
            });

    auto* searchPage = new QWidget(m_pTabs);
    auto* searchLayout = new QVBoxLayout(searchPage);
    QHelpSearchEngine* search = m_pEngine->searchEngine();
    search->queryWidget()->setObjectName(QStringLiteral("HelpSearchQuery"));
    search->resultWidget()->setObjectName(QStringLiteral("HelpSearchResults"));
    searchLayout->addWidget(search->queryWidget());
    searchLayout->addWidget(search->resultWidget(), 1);
    m_pTabs->addTab(searchPage, QStringLiteral("&Search"));
    connect(search->queryWidget(), &QHelpSearchQueryWidget::search, search,
            [search] { search->search(search->queryWidget()->searchInput()); });
    connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, m_pBrowser,
            [this](const QUrl& url) { m_pBrowser->setSource(url); });
    connect(search, &QHelpSearchEngine::indexingStarted, this, [this] { m_bIndexing = true; });
    connect(search, &QHelpSearchEngine::indexingFinished, this, [this, search] {
        m_bIndexing = false;
        if (!m_pendingSearch.isEmpty())
            search->search(std::exchange(m_pendingSearch, QString()));
    });
    // The index of the words is built once per help file, in the background.
    if (m_bReady) {
        m_bIndexing = true;
        search->scheduleIndexDocumentation();
    }

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_pTabs);
    splitter->addWidget(m_pBrowser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(920, 680);
    RestorePlacement();
    // Keep the contents tree in step with the page shown.
    connect(m_pBrowser, &QTextBrowser::sourceChanged, this, [this, contents](const QUrl& url) {
        const QModelIndex at = contents->indexOf(url);
        if (at.isValid())
            contents->setCurrentIndex(at);
    });
}

CHelpWindow::~CHelpWindow()
{
    // The window may go with the dialog it belonged to; its placement stays for the next one.
    if (m_bShown)
        SavePlacement();
}

QUrl CHelpWindow::TopicUrl(const QString& topic) const
{
    if (!m_bReady || topic.isEmpty() || topic.contains(u'/') || topic.contains(u'\\'))
        return {};
    const QUrl url(QStringLiteral("qthelp://%1/doc/%2").arg(QLatin1String(kNamespace), topic));
    return m_pEngine->fileData(url).isEmpty() ? QUrl() : url;
}

QUrl CHelpWindow::CurrentUrl() const
{
    return m_pBrowser->source();
}

bool CHelpWindow::ShowTopic(const QString& topic)
{
    QUrl url = TopicUrl(topic);
    if (!url.isValid() || url.isEmpty())
        url = TopicUrl(QString::fromLatin1(kWelcome));
    // A modal dialog blocks input to every window but its own; the help it asks for must stay
    // usable, so while one is open the help window belongs to it.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == this)
        modal = nullptr;
    if (parentWidget() != modal) {
        const QRect placed = geometry();
        setParent(modal, Qt::Window);
        setGeometry(placed);
    }
    const bool found = url.isValid() && !url.isEmpty();
    if (found)
        m_pBrowser->setSource(url);
    else
        // Say why the help is empty rather than showing nothing.
        m_pBrowser->setHtml(QStringLiteral("<h1>No help</h1><p>The help file %1 could not be read.</p>")
                                .arg(m_helpFile.toHtmlEscaped()));
    show();
    m_bShown = true;
    raise();
    activateWindow();
    return found;
}

void CHelpWindow::Search(const QString& words)
{
    m_pTabs->setCurrentIndex(2);
    QHelpSearchEngine* search = m_pEngine->searchEngine();
    search->queryWidget()->setSearchInput(words);
    // A search while the words are still being indexed would find nothing: it waits for them.
    if (m_bIndexing)
        m_pendingSearch = words;
    else
        search->search(words);
}

CHelpWindow* CHelpWindow::Instance(const QString& helpFile, QObject* owner)
{
    static QPointer<CHelpWindow> s_window;
    if (!s_window) {
        s_window = new CHelpWindow(helpFile, qx::UserDataFolder() + QStringLiteral("/help"));
        // A top-level window has no parent to take it along; its owner's end does.
        QObject::connect(owner ? owner : qApp, &QObject::destroyed, s_window.data(), [] {
            if (s_window)
                delete s_window.data();
        });
    }
    return s_window;
}

void CHelpWindow::closeEvent(QCloseEvent* event)
{
    SavePlacement();
    QWidget::closeEvent(event);
}

void CHelpWindow::SavePlacement() const
{
    qx::Profile().WriteProfileBinary(kSection, kPlacement, saveGeometry());
}

void CHelpWindow::RestorePlacement()
{
    QByteArray geometry;
    if (qx::Profile().GetProfileBinary(kSection, kPlacement, geometry))
        restoreGeometry(geometry);
}

} // namespace qx::frame
