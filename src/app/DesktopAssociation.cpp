/*
 * Registers a file extension with a freedesktop desktop by writing files under the user's data
 * folder and then refreshing the caches built from them. RegisterDesktopAssociation normalizes and
 * checks the extension, writes its MIME package, lists the package folder to collect the
 * extensions registered earlier, installs the icon and writes one desktop entry for them all. The
 * package files are the record of what is registered, so the new package has to be written before
 * the folder is listed. Failing to write the package or the entry returns FALSE, while a missing
 * icon or cache tool does not.
 */
#include "app/DesktopAssociation.h"

#include "app/ReplaceFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>

namespace qx::app {

namespace {

constexpr char kPackagePrefix[] = "quorvex-";
constexpr int kToolTimeoutMs = 30000;
constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// An extension becomes part of file names, a MIME type and XML: letters, digits, '_', '+', '-'.
bool IsPlainExtension(const QString& ext)
{
    // More than 16 characters is refused, and so is a dot, so "tar.gz" fails. The ASCII test is
    // needed because isLetterOrNumber also accepts letters of other scripts.
    if (ext.isEmpty() || ext.size() > 16)
        return false;
    for (const QChar c : ext)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'+' || c == u'-')))
            return false;
    return true;
}

QString MimeType(const QString& ext)
{
    return QStringLiteral("application/x-quorvex-") + ext;
}

// Desktop entries quote an Exec program with blanks or special characters in double quotes,
// with '"', '`', '$' and '\\' escaped by a backslash.
QString QuoteExec(const QString& program)
{
    static const QString special = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needs = false;
    for (const QChar c : program)
        needs = needs || special.contains(c);
    if (!needs)
        return program;
    QString quoted;
    // For /opt/a$b/q this loop gives /opt/a\$b/q and the doubling below gives /opt/a\\$b/q; a
    // backslash in the path itself ends up as four.
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // The entry's own string escape doubles each backslash once more.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

// Runs a tool when it is found on the PATH and waits up to 30 seconds for it. A missing, failing
// or killed tool is not reported to the caller.
void RunTool(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kToolTimeoutMs))
        process.kill();
}

// The application icon, drawn once as SVG and compiled into the program, goes into the user's
// hicolor theme as the scalable drawing and as pictures of the usual fixed sizes, since some
// desktops show only fixed sizes. FALSE when the program carries no icon or nothing was written.
bool InstallAppIcon(const QString& data)
{
    const QString source = QStringLiteral(":/icons/quorvex/apps/scalable/quorvex.svg");
    QFile svg(source);
    if (!svg.open(QIODevice::ReadOnly))
        return false;
    const QByteArray drawing = svg.readAll();
    const QString hicolor = data + QStringLiteral("/icons/hicolor");
    const QString scalable = hicolor + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(scalable) ||
        !qx::app::ReplaceFileContents(scalable + QStringLiteral("/quorvex.svg"), drawing))
        return false;
    for (const int size : kAppIconSizes) {
        // Reading uses up the buffer, so each size starts with a new one. The scaled size has the
        // drawing rendered at that size instead of resampled from a larger picture.
        QBuffer buffer;
        buffer.setData(drawing);
        QImageReader reader(&buffer, "svg");
        reader.setScaledSize(QSize(size, size));
        const QImage picture = reader.read();
        // The scalable icon is already in place here, so a size that cannot be rendered is just
        // skipped.
        if (picture.isNull())
            continue;
        const QString folder = hicolor + QStringLiteral("/%1x%1/apps").arg(size);
        // The PNG is encoded in memory first, so a failed encoding leaves an icon file already
        // there untouched.
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (QDir().mkpath(folder) && picture.save(&out, "PNG"))
            qx::app::ReplaceFileContents(folder + QStringLiteral("/quorvex.png"), png);
    }
    // -f rebuilds the cache even when it looks current, and -t accepts a theme folder that has no
    // index.theme.
    RunTool(QStringLiteral("gtk-update-icon-cache"), {QStringLiteral("-f"), QStringLiteral("-t"), hicolor});
    return true;
}

} // namespace

QString XdgDataHome()
{
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : env;
}

BOOL RegisterDesktopAssociation(const QString& extension, const QString& programPath)
{
    // ".DWG", "DWG" and "dwg" all become "dwg" and so share one package file.
    QString ext = extension.startsWith(u'.') ? extension.mid(1) : extension;
    ext = ext.toLower();
    if (!IsPlainExtension(ext))
        return FALSE;
    const QString data = XdgDataHome();
    const QString packages = data + QStringLiteral("/mime/packages");
    const QString applications = data + QStringLiteral("/applications");
    if (!QDir().mkpath(packages) || !QDir().mkpath(applications))
        return FALSE;

    // The extension goes into the XML unescaped, which works only because IsPlainExtension lets no
    // XML special character through.
    const QByteArray package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                               "  <mime-type type=\"" +
                               MimeType(ext).toUtf8() +
                               "\">\n"
                               "    <comment>Quorvex " +
                               ext.toUpper().toUtf8() +
                               " drawing</comment>\n"
                               "    <glob pattern=\"*." +
                               ext.toUtf8() +
                               "\"/>\n"
                               "  </mime-type>\n"
                               "</mime-info>\n";
    if (!qx::app::ReplaceFileContents(
            packages + u'/' + QLatin1String(kPackagePrefix) + ext + QStringLiteral(".xml"), package))
        return FALSE;

    // The entry names every extension that has a package of ours.
    QStringList types;
    const QStringList files = QDir(packages).entryList(
        {QLatin1String(kPackagePrefix) + QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // "quorvex-dwg.xml" loses its 8-character prefix and the 4 characters of ".xml", leaving
        // "dwg"; names that yield no plain extension are passed over.
        const QString known = file.mid(int(qstrlen(kPackagePrefix))).chopped(4);
        if (IsPlainExtension(known))
            types << MimeType(known);
    }
    const bool icon = InstallAppIcon(data);
    const QByteArray entry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Quorvex\n"
                             "GenericName=Drawing Viewer\n"
                             "Comment=View, print, mark up, compare and convert technical drawings\n"
                             "Exec=" +
                             QuoteExec(programPath).toUtf8() +
                             " %F\n"
                             "Terminal=false\n"
                             "Categories=Graphics;Viewer;\n" +
                             QByteArray(icon ? "Icon=quorvex\n" : "") +
                             "MimeType=" + types.join(u';').toUtf8() + ";\n";
    // One entry serves all extensions, so the programPath of the latest call applies to every one
    // of them.
    if (!qx::app::ReplaceFileContents(applications + QStringLiteral("/quorvex.desktop"), entry))
        return FALSE;

    RunTool(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
    RunTool(QStringLiteral("update-desktop-database"), {applications});
    return TRUE;
}

} // namespace qx::app
