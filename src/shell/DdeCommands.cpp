// The command strings other programs of the user send to the running instance: "[name(args)]".
// Only the command word is matched without regard to case; paths and markup text keep theirs.

#include "app/Settings.h"
#include "shell/QuorvexApp.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/ChildFrame.h"
#include "frame/MainFrame.h"

#include <QMetaObject>
#include <QRect>
#include <QScreen>

#include <climits>

namespace {

// The view commands a DDE command posts to the active document window.
struct PostedCommand {
    const char* prefix;
    int id;
};
constexpr PostedCommand kPostedCommands[] = {
    {"[rotate()]", 32781},      // Rotate Left
    {"[zoomall()]", 32785},     // Zoom All
    {"[zoomtowidth()]", 32777}, // Zoom To Width
    {"[zoomin()]", 32774},      // Zoom In
    {"[zoomout()]", 32773},     // Zoom Out
};

// The text between the opening double quote at `from` and the next double quote; false when
// either is missing.
bool QuotedWord(const QString& text, qsizetype from, QString& word)
{
    if (from >= text.size() || text[from] != u'"')
        return false;
    const qsizetype end = text.indexOf(u'"', from + 1);
    if (end < 0)
        return false;
    word = text.mid(from + 1, end - from - 1);
    return true;
}

// A decimal integer at pos (sign allowed), 0 when there is none; pos moves past it.
int ReadInt(const QString& text, qsizetype& pos)
{
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        negative = text[pos++] == u'-';
    long long n = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        n = std::min<long long>(n * 10 + (text[pos].unicode() - u'0'), INT_MAX);
        ++pos;
    }
    return static_cast<int>(negative ? -n : n);
}

// Whether a main-window rectangle another program asks for can be shown: a size no larger than
// the desktop of all screens and a window that overlaps it. Anything else (a window gigabytes in
// size, or placed where nobody can see or reach it) is refused before the window is touched.
bool WindowFitsDesktop(int x, int y, int width, int height, const QRect& desktop)
{
    if (width <= 0 || height <= 0 || desktop.isEmpty())
        return false;
    if (width > desktop.width() || height > desktop.height())
        return false;
    // x + width could pass INT_MAX: compare in 64 bits.
    const qint64 right = qint64(x) + width;
    const qint64 bottom = qint64(y) + height;
    return right > desktop.left() && bottom > desktop.top() && x <= desktop.right() && y <= desktop.bottom();
}

// The document of the active window for the commands that work on it: FALSE when the window has
// no view; TRUE with a null document when there is nothing to act on.
BOOL ActiveDocument(CChildFrame* child, CQuorvexDoc*& document)
{
    document = nullptr;
    if (!child)
        return TRUE;
    CQuorvexView* view = child->GetActiveView();
    if (!view)
        return FALSE;
    document = view->GetDocument();
    return TRUE;
}

} // namespace

BOOL CQuorvexApp::OnDDECommand(const QString& command)
{
    // Only the command word is compared in lower case; arguments come from the original text.
    const QString lower = command.toLower();
    CMainFrame* frame = m_pMainFrame.get();

    // The shell's own verb.
    if (lower.startsWith(QStringLiteral("[open(\""))) {
        QString path;
        if (!QuotedWord(command, 6, path))
            return FALSE;
        OpenDocumentFile(path);
        return TRUE;
    }
    if (!frame)
        return FALSE;
    CChildFrame* child = frame->MDIGetActive();

    if (lower.startsWith(QStringLiteral("[showmainwindow(\""))) {
        QString word;
        if (!QuotedWord(command, 16, word))
            return FALSE;
        word = word.toLower();
        if (word == u"minimized")
            frame->showMinimized();
        else if (word == u"maximized")
            frame->showMaximized();
        else if (word == u"restore")
            frame->showNormal();
        else
            frame->showNormal();
        return TRUE;
    }
    if (lower.startsWith(QStringLiteral("[tilehorz()]"))) {
        frame->MDITile(true);
        return TRUE;
    }
    if (lower.startsWith(QStringLiteral("[tilevert()]"))) {
        frame->MDITile(false);
        return TRUE;
    }
    if (lower.startsWith(QStringLiteral("[cascade()]"))) {
        frame->MDICascade();
        return TRUE;
    }
    if (lower.startsWith(QStringLiteral("[setactivefile(\""))) {
        QString path;
        if (!QuotedWord(command, 15, path))
            return FALSE;
        OpenDocumentFile(path);
        return TRUE;
    }
    if (lower.startsWith(QStringLiteral("[closeapplication()]"))) {
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
        return TRUE;
    }
    if (lower.startsWith(QStringLiteral("[convert("))) {
        // A password or withheld permission is for one conversion: gone however this one ends.
        struct SecurityReset {
            ~SecurityReset() { theSettings.ResetSaveSecurity(); }
        } reset;
        CQuorvexDoc* document = nullptr;
        if (!ActiveDocument(child, document))
            return FALSE;
        if (!document)
            return TRUE;
        const auto isStop = [](QChar c) { return c == u',' || c == u')' || c == u'"'; };
        qsizetype pos = 9;
        if (pos < command.size() && command[pos] == u'"')
            ++pos;
        const qsizetype formatStart = pos;
        while (pos < command.size() && !isStop(command[pos]))
            ++pos;
        const QString keyword = command.mid(formatStart, pos - formatStart);
        while (pos < command.size() && (command[pos] == u'"' || command[pos] == u',' || command[pos] == u' '))
            ++pos;
        const qsizetype outputStart = pos;
        while (pos < command.size() && !isStop(command[pos]))
            ++pos;
        const QString output = command.mid(outputStart, pos - outputStart);
        const int format = CSettings::GetExportFormatFromName(keyword);
        if (format == 0 || output.isEmpty())
            return TRUE;
        m_convertDocument(*document, output, format);
        return TRUE;
    }
    for (const PostedCommand& posted : kPostedCommands) {
        if (lower.startsWith(QLatin1String(posted.prefix))) {
            if (child)
                child->PostCommand(posted.id);
            return TRUE;
        }
    }
    if (lower.startsWith(QStringLiteral("[closeactivefile()]"))) {
        if (child)
            QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
        return TRUE;
    }
    if (lower.startsWith(QStringLiteral("[setwindowpos("))) {
        qsizetype pos = 14;
        int values[4] = {};
        for (int i = 0; i < 4 && pos <= command.size(); ++i) {
            values[i] = ReadInt(command, pos);
            ++pos; // the ',' or ')' after the number
        }
        if (values[2] == 0 || values[3] == 0)
            return TRUE;
        const QScreen* screen = frame->screen();
        if (!screen ||
            !WindowFitsDesktop(values[0], values[1], values[2], values[3], screen->virtualGeometry()))
            return FALSE;
        frame->move(values[0], values[1]);
        frame->resize(values[2], values[3]);
        frame->update();
        return TRUE;
    }
    if (lower.startsWith(QStringLiteral("[addxmlmarkup("))) {
        CQuorvexDoc* document = nullptr;
        if (!ActiveDocument(child, document))
            return FALSE;
        if (!document)
            return TRUE;
        // The rest of the string, closing ")]" included, in its own letter case.
        return m_addXmlMarkup ? m_addXmlMarkup(*document, command.mid(14)) : FALSE;
    }
    return FALSE;
}
