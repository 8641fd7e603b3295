/*
 * Checks the built help file against the program's sources, and the help window against the
 * windows that open it. The content tests open the help file in a throwaway collection and compare
 * it with page names found in source text, with the links inside the pages and with the
 * command-line parser's switches. The window tests start a frame with a plot, trigger help by key
 * or command, then look for a visible help window among the top-level widgets and read its current
 * address. Since that lookup takes whichever help window is visible, a window left open has to be
 * hidden before the next F1.
 */
#include "AppFixture.h"

#include "app/QXCommandLineInfo.h"
#include "batch/BatchConvert.h"
#include "docview/QuorvexDoc.h"
#include "docview/print/PageSetupSheet.h"
#include "frame/options/OptionsSheet.h"
#include "frame/HelpWindow.h"
#include "markup/ui/AnnotateLayers.h"
#include "support/ModalDialog.h"

#include <QDirIterator>
#include <QHelpEngine>
#include <QHelpContentModel>
#include <QHelpEngineCore>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <map>
#include <set>

#include <gtest/gtest.h>

using qx::test::AppWorld;
using qx::test::SaveScreenshot;

namespace {

// Has to equal the host part of the address built in PageUrl, because the link test lists files by
// this namespace while Page reads them by address.
const QString kNamespace = QStringLiteral("org.quorvex.help");
const QString kHelpFile = QStringLiteral(QX_BIN_DIR "/quorvex.qch");

QUrl PageUrl(const QString& page)
{
    return QUrl(QStringLiteral("qthelp://org.quorvex.help/doc/") + page);
}

// The built help file, opened as the program's help window opens it.
struct HelpFile {
    // Declared before the engine, whose constructor argument is a path inside this folder. Members
    // are destroyed in reverse order, so the engine is gone before the folder is.
    qx::test::TempFolder dir;
    QHelpEngineCore engine{dir.File(QStringLiteral("test.qhc"))};
    HelpFile()
    {
        // Registering documentation writes to the collection file, so the engine must be writable,
        // and this has to be set before setupData opens the collection.
        engine.setReadOnly(false);
        EXPECT_TRUE(engine.setupData());
        EXPECT_TRUE(engine.registerDocumentation(kHelpFile)) << engine.error().toStdString();
    }
    // A page that isn't in the help file gives an empty string, which the tests take to mean that
    // the page is missing.
    QString Page(const QString& name) const { return QString::fromUtf8(engine.fileData(PageUrl(name))); }
};

// Every topic page a source file names, with the file that names it.
std::map<QString, QString> TopicsNamedInTheSources()
{
    // The quotes must enclose the bare name: "howto.htm" is collected, but "help/howto.htm" is
    // not, since a slash is outside the character class. Comments in the sources are searched like
    // code.
    std::map<QString, QString> topics;
    // Any quoted name of a page, whatever its ending: a topic named "x.html" has no page either.
    static const QRegularExpression literal(QStringLiteral("\"([A-Za-z0-9_-]+\\.html?)\""));
    QDirIterator it(QStringLiteral(QX_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // emplace leaves an existing key alone, so a topic named in several files keeps the first
        // file the iterator reached.
        for (const QRegularExpressionMatch& m : literal.globalMatch(text))
            topics.emplace(m.captured(1), it.filePath());
    }
    return topics;
}

// Returns null when no help window is visible. A help window owned by a dialog is found too,
// because a parented window is still a top-level widget.
qx::frame::CHelpWindow* ShownHelpWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<qx::frame::CHelpWindow*>(w); help && help->isVisible())
            return help;
    return nullptr;
}

} // namespace

TEST(HelpFile, EveryTopicTheSourcesNameHasAPage)
{
    HelpFile help;
    const std::map<QString, QString> topics = TopicsNamedInTheSources();
    // With an empty map the loop below would pass without checking anything.
    ASSERT_FALSE(topics.empty());
    for (const auto& [topic, source] : topics)
        EXPECT_FALSE(help.Page(topic).isEmpty())
            << topic.toStdString() << " (named in " << source.toStdString() << ")";
}

TEST(HelpFile, EveryLinkOfEveryPageResolves)
{
    HelpFile help;
    const QList<QUrl> files = help.engine.files(kNamespace, QString(), QStringLiteral("htm"));
    ASSERT_FALSE(files.isEmpty());
    static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    for (const QUrl& page : files) {
        const QString text = QString::fromUtf8(help.engine.fileData(page));
        EXPECT_FALSE(text.isEmpty()) << page.toString().toStdString();
        for (const QRegularExpressionMatch& m : link.globalMatch(text)) {
            const QUrl target(m.captured(1));
            // Outside addresses can't be looked up in the help file, and a link starting with #
            // stays on the page being read.
            if (target.scheme() == u"http" || target.scheme() == u"https" || target.scheme() == u"mailto" ||
                m.captured(1).startsWith(u'#'))
                continue;
            // A link is relative to the page that holds it: from .../doc/welcome.htm,
            // "howto.htm#top" becomes .../doc/howto.htm#top. The fragment is then dropped because
            // file data is looked up by page, not by a place in it.
            QUrl resolved = page.resolved(target);
            resolved.setFragment(QString());
            EXPECT_FALSE(help.engine.fileData(resolved).isEmpty())
                << page.fileName().toStdString() << " links to " << m.captured(1).toStdString();
        }
    }
}

TEST(HelpFile, CommandLinePageListsEverySwitchOfTheParser)
{
    HelpFile help;
    const QString page = help.Page(QStringLiteral("commandline.htm"));
    ASSERT_FALSE(page.isEmpty());
    std::set<QString> documented;
    // The dot doesn't match a line break here, so an entry counts only if its dt element opens and
    // closes on one line.
    static const QRegularExpression entry(QStringLiteral("<dt>(.*?)</dt>"));
    // The optional trailing hyphen stays outside the capture, so "-abc" and "-abc-" both give
    // "abc" and count as one switch.
    static const QRegularExpression name(QStringLiteral("<code>-([a-z]+)-?</code>"));
    for (const QRegularExpressionMatch& dt : entry.globalMatch(page))
        for (const QRegularExpressionMatch& n : name.globalMatch(dt.captured(1)))
            documented.insert(n.captured(1));
    std::set<QString> parsed;
    for (const QString& s : CQXCommandLineInfo::SwitchNames())
        parsed.insert(s);
    // Comparing in both directions catches a switch missing from the page as well as one the page
    // lists but the parser lacks.
    for (const QString& s : parsed)
        EXPECT_TRUE(documented.count(s)) << "-" << s.toStdString() << " is not on the command-line page";
    for (const QString& s : documented)
        EXPECT_TRUE(parsed.count(s)) << "-" << s.toStdString()
                                     << " is on the page but the parser does not know it";
}

TEST(HelpWindow, F1OpensTheHelpAtTheTopicOfTheWindow)
{
    AppWorld world;
    CMainFrame* frame = qx::test::StartClassicFrameWithPlot(world);
    ASSERT_NE(frame, nullptr);
    CQuorvexDoc* document = frame->MDIGetActive() ? frame->MDIGetActive()->GetDocument() : nullptr;
    ASSERT_NE(document, nullptr);
    CBatchConvert batch(frame);
    CAnnotateLayers layers(document->GetAnnotate(), frame);
    struct Case {
        const char* what;
        QWidget* window;
        const char* topic;
    };
    const Case cases[] = {
        {"the frame", frame, "welcome.htm"},
        {"Batch Convert", &batch, "batchconvert.htm"},
        {"Markup Layers", &layers, "markuplayers.htm"},
    };
    for (const Case& c : cases) {
        // A help window still visible from the previous case would satisfy the wait below at once,
        // and its old topic would be compared.
        if (qx::frame::CHelpWindow* open = ShownHelpWindow())
            open->hide();
        c.window->show();
        c.window->activateWindow();
        ASSERT_TRUE(qx::test::WaitFor([&] { return QApplication::activeWindow() == c.window; }, 5000))
            << c.what;
        // F1 is a window shortcut: it reaches only the active window.
        QTest::keyClick(c.window, Qt::Key_F1);
        qx::frame::CHelpWindow* help = nullptr;
        // The lambda also stores the window it finds. The result of the wait is ignored because
        // the null check after it reports a timeout together with the case's name.
        qx::test::WaitFor([&] { return (help = ShownHelpWindow()) != nullptr; }, 5000);
        ASSERT_NE(help, nullptr) << c.what;
        EXPECT_EQ(help->CurrentUrl().fileName(), QLatin1String(c.topic)) << c.what;
        if (c.window != frame)
            c.window->hide();
    }
    // Help asked for in a modal dialog belongs to that dialog, so the dialog's modality does not
    // lock the user out of it.
    CBatchConvert modal(frame);
    qx::frame::CHelpWindow* fromModal = nullptr;
    // exec() blocks, so the key press is queued first and runs inside the dialog's own event loop.
    // The locals captured by reference outlive that loop.
    QTimer::singleShot(0, &modal, [&] {
        qx::test::WaitFor([&] { return QApplication::activeModalWidget() == &modal; }, 5000);
        modal.activateWindow();
        qx::test::WaitFor([&] { return QApplication::activeWindow() == &modal; }, 5000);
        QTest::keyClick(&modal, Qt::Key_F1);
        qx::test::WaitFor([&] { return (fromModal = ShownHelpWindow()) != nullptr; }, 5000);
        // Ends exec() even when a wait above timed out; without it the test would never get past
        // the modal loop.
        modal.reject();
    });
    if (qx::frame::CHelpWindow* open = ShownHelpWindow())
        open->hide();
    modal.exec();
    ASSERT_NE(fromModal, nullptr);
    EXPECT_EQ(fromModal->parentWidget(), &modal);
    EXPECT_EQ(fromModal->CurrentUrl().fileName(), QStringLiteral("batchconvert.htm"));

    // How Do I... in the Help menu opens its own page.
    ASSERT_TRUE(frame->RunCommand(qx::frame::ids::kHowDoI));
    qx::frame::CHelpWindow* help = ShownHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->CurrentUrl().fileName(), QStringLiteral("howto.htm"));
    // A topic without a page opens the welcome page, never nothing.
    EXPECT_TRUE(help->ShowTopic(QStringLiteral("nosuchtopic.htm")));
    EXPECT_EQ(help->CurrentUrl().fileName(), QStringLiteral("welcome.htm"));
    help->hide();
}

TEST(HelpWindow, F1OnThePageSetupPagesAndTheHpglPageOpensTheirOwnTopics)
{
    AppWorld world;
    CMainFrame* frame = qx::test::StartClassicFrameWithPlot(world);
    ASSERT_NE(frame, nullptr);
    // Returns the page F1 opened, or a placeholder text on a timeout. A fatal assertion can't be
    // used in a lambda that returns a value, so failures surface when the caller compares the
    // names.
    const auto f1 = [](QWidget* window) -> QString {
        if (qx::frame::CHelpWindow* open = ShownHelpWindow())
            open->hide();
        // F1 is a window shortcut: it reaches only the active window.
        window->show();
        window->activateWindow();
        qx::test::WaitFor([&] { return QApplication::activeWindow() == window; }, 5000);
        QTest::keyClick(window, Qt::Key_F1);
        qx::frame::CHelpWindow* help = nullptr;
        qx::test::WaitFor([&] { return (help = ShownHelpWindow()) != nullptr; }, 5000);
        return help ? help->CurrentUrl().fileName() : QStringLiteral("(no help window)");
    };

    QStringList topics;
    // The runner must be in place before the command below opens the sheet. It visits the pages in
    // index order, so the expected list fixes both their order and their number.
    CPageSetupSheet::SetRunner([&](CPageSetupSheet& sheet) {
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            sheet.SetActivePage(i);
            topics << f1(&sheet);
        }
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(frame->RunCommand(57605));
    // The runner holds references to locals of this test, so it is cleared while they still exist.
    CPageSetupSheet::SetRunner({});
    EXPECT_EQ(topics, QStringList({"printscaling.htm", "headerandfooter.htm", "watermark.htm"}));

    // The HPGL page of the Options, in the Formats category.
    QString hpgl;
    // Registered before the command that opens the sheet; the callback closes the sheet itself so
    // that the command can return.
    qx::test::WhenShown<qx::options::COptionsSheet>([&](qx::options::COptionsSheet& sheet) {
        // The page is looked up by title, so its index may change; the check after the loop
        // confirms that it was found and activated.
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (sheet.GetPageAt(i)->Title() == QStringLiteral("HPGL"))
                sheet.SetActivePage(i);
        EXPECT_EQ(sheet.GetActivePageAt()->Title(), QStringLiteral("HPGL"));
        hpgl = f1(&sheet);
        sheet.reject();
    });
    ASSERT_TRUE(frame->RunCommand(32786));
    EXPECT_EQ(hpgl, QStringLiteral("hpglsettings.htm"));
    if (qx::frame::CHelpWindow* open = ShownHelpWindow())
        open->hide();
}

TEST(HelpWindow, SearchFindsThePagesThatHoldTheWordsAndThePlacementIsKept)
{
    AppWorld world;
    CMainFrame* frame = qx::test::StartClassicFrameWithPlot(world);
    ASSERT_NE(frame, nullptr);
    world.app->ShowHelpTopic(frame, QStringLiteral("welcome.htm"));
    qx::frame::CHelpWindow* help = ShownHelpWindow();
    ASSERT_NE(help, nullptr);
    // The contents list every page under its heading.
    ASSERT_TRUE(qx::test::WaitFor([&] { return help->Engine()->contentModel()->rowCount() > 0; }, 10000));
    // The condition is never true, so this simply lets events run for the full 100 ms before the
    // picture is taken.
    qx::test::WaitFor([] { return false; }, 100);
    SaveScreenshot(help, QStringLiteral("help-contents.png"));
    QHelpSearchEngine* search = help->Engine()->searchEngine();
    // -1 means the search hasn't finished. A search without hits sets 0, which ends the wait and
    // then fails on the missing page instead of timing out.
    int found = -1;
    // Connected before the search starts, so the finishing signal can't be missed.
    QObject::connect(search, &QHelpSearchEngine::searchingFinished, help, [&](int count) { found = count; });
    help->Search(QStringLiteral("hot folder"));
    ASSERT_TRUE(qx::test::WaitFor([&] { return found >= 0; }, 60000));
    QStringList pages;
    for (const QHelpSearchResult& result : search->searchResults(0, found))
        pages << result.url().fileName();
    EXPECT_TRUE(pages.contains(QStringLiteral("hotfolder.htm"))) << pages.join(u' ').toStdString();
    help->resize(900, 640);
    help->ShowTopic(QStringLiteral("hotfolder.htm"));
    qx::test::WaitFor([] { return false; }, 200);
    SaveScreenshot(help, QStringLiteral("help-window.png"));

    // Closed and opened again, the window comes back where and as large as it was.
    help->move(40, 30);
    help->resize(700, 500);
    // Taken before closing, since the window is deleted next. The deletion forces the following
    // request to build a new window, so a matching size must come from what was stored and not
    // from a reused object.
    const QRect placed = help->geometry();
    help->close();
    delete help;
    world.app->ShowHelpTopic(frame, QStringLiteral("welcome.htm"));
    qx::frame::CHelpWindow* reopened = ShownHelpWindow();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->size(), placed.size());
}
