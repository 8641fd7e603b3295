// A private world for one start of the program: its own profile, data folder, socket folder and
// working folder, small drawings to open, and the application object started in this process or
// the built program started as a process of its own.
#pragma once

#include "app/Settings.h"
#include "export/raster/TiffExport.h"
#include "shell/QuorvexApp.h"
#include "frame/ChildFrame.h"
#include "frame/MainFrame.h"
#include "platform/ProfileStore.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include "app/ScopedEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <functional>
#include <memory>

namespace qx::test {

// A closed square on pen 1.
inline QByteArray PlotBytes(int size = 4000)
{
    return "IN;SP1;PU0,0;PD" + QByteArray::number(size) + ",0," + QByteArray::number(size) + "," +
           QByteArray::number(size) + ",0," + QByteArray::number(size) + ",0,0;PU;SP0;";
}

// A plot long enough that its load takes in the window's input at least once on its way: an
// Escape waiting in the queue stops it.
inline QByteArray LongPlotBytes()
{
    QByteArray plot = "IN;SP1;";
    for (int i = 0; i < 150000; ++i)
        plot +=
            "PU" + QByteArray::number(i % 997 * 10) + ",0;PD" + QByteArray::number(i % 991 * 10) + ",8000;";
    return plot + "PU;SP0;";
}

// Escape pressed in the main window, taken in by the next operation that pumps the input.
inline void PostEscape(QWidget* window)
{
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

inline QByteArray BmpBytes()
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A TIFF of the given number of pages, a filled block on each; its later pages load only when
// shown. Empty when it could not be written.
inline QString WriteTiffPages(const QString& path, int pages)
{
    CTiffExport dev;
    if (FAILED(dev.Begin(path, 0, 0, 200, 150, pages)))
        return {};
    for (int page = 0; page < pages; ++page) {
        dev.SetPageExtent(0, 0, 200, 150);
        dev.SetColor(0, 0, 0);
        dev.Rectangle(20, 20, 180, 130, 1);
        if (FAILED(dev.NewPage()))
            return {};
    }
    return SUCCEEDED(dev.End()) ? path : QString();
}

// Runs the event loop until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class AppWorld {
public:
    AppWorld()
    {
        theSettings.SaveOnExit = 1;
        theSettings.SingleInstance = 0;
    }
    ~AppWorld() { Stop(); }

    // Starts the application object here; TRUE when it keeps running.
    BOOL Start(const QStringList& arguments)
    {
        Stop();
        app = std::make_unique<CQuorvexApp>();
        return app->InitInstance(arguments);
    }
    int Stop()
    {
        if (!app)
            return 0;
        const int code = app->ExitInstance();
        app.reset();
        return code;
    }
    CMainFrame* Frame() const { return app ? app->GetMainFrame() : nullptr; }
    QStringList WindowTitles() const
    {
        QStringList titles;
        if (Frame())
            for (CChildFrame* child : Frame()->GetDocumentWindows())
                titles << child->windowTitle();
        return titles;
    }

    // The environment of the built program: this world's folders, and a display only when asked.
    QProcessEnvironment Environment(bool display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), profile.Folder());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.Path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.Path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }
    // Runs the built program to its end while this process keeps answering its socket.
    int RunProgram(const QStringList& arguments, bool display = true, QByteArray* errors = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(Environment(display));
        process.setWorkingDirectory(dir.Path());
        process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments);
        if (!process.waitForStarted(10000))
            return -1;
        WaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return -2;
        }
        if (errors)
            *errors = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }

    TempProfile profile;
    TempFolder dir;
    TempFolder runtime;
    TempFolder data;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.Path()};
    ScopedEnv dataEnv{"XDG_DATA_HOME", data.Path()};
    std::unique_ptr<CQuorvexApp> app;
};

// The classic frame (menus and toolbars) started with the arguments and shown at a size a user
// has; the look is stored first unless it is -1. Null when the program did not start.
inline CMainFrame* StartClassicFrame(AppWorld& world, const QStringList& arguments = {}, int look = -1)
{
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), 0);
    if (look >= 0)
        qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("GUILook6"),
                                      look);
    if (!world.Start(arguments))
        return nullptr;
    world.Frame()->resize(1024, 768);
    world.Frame()->show();
    WaitFor([] { return false; }, 50);
    return world.Frame();
}

// The classic frame in the given look with a plot open.
inline CMainFrame* StartClassicFrameWithPlot(AppWorld& world, int look = 0)
{
    return StartClassicFrame(world, {world.dir.Write(QStringLiteral("plan.plt"), PlotBytes())}, look);
}

// While it lives, the question whether to keep changed markup is answered No when a document
// closes (a test's markup is not worth keeping).
struct QuietClose {
    QuietClose()
    {
        QObject::connect(&timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == QStringLiteral("222"))
                if (auto* no = modal->findChild<QPushButton*>(QStringLiteral("3")))
                    no->click();
        });
        timer.start(20);
    }
    QTimer timer;
};

// Saves a picture of the widget into the folder QX_SCREENSHOT_DIR names, when it names one.
inline void SaveScreenshot(QWidget* widget, const QString& name)
{
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(folder) + u'/' + name);
}

} // namespace qx::test
