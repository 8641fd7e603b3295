#include "docview/PdfPublisherSupport.h"

#include "app/Settings.h"
#include "platform/RunInputs.h"
#include "docview/FrameServices.h"
#include "util/PathHelpers.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QUrl>

namespace qx::docview {

namespace {

HelpHandler& InstalledHelp()
{
    static HelpHandler handler;
    return handler;
}

DesktopOpener& InstalledOpener()
{
    static DesktopOpener opener;
    return opener;
}

} // namespace

QLabel* MakePublisherHeading(QWidget* page)
{
    auto* heading = new QLabel(QStringLiteral("PDF Publisher "), page);
    heading->setObjectName(QStringLiteral("1357"));
    QFont font = heading->font();
    if (!theSettings.DialogFontName.isEmpty())
        font.setFamily(theSettings.DialogFontName);
    font.setPixelSize(17);
    font.setWeight(QFont::ExtraBold);
    heading->setFont(font);
    return heading;
}

void ShowDialogHelp(QWidget* parent, const QString& topic)
{
    if (InstalledHelp()) {
        InstalledHelp()(parent, topic);
        return;
    }
    if (CFrameServices* frame = Frame())
        frame->ShowHelpTopic(parent, topic);
}

void SetHelpHandler(HelpHandler handler)
{
    InstalledHelp() = std::move(handler);
}

void OpenWithDesktop(const QUrl& url)
{
    if (InstalledOpener()) {
        InstalledOpener()(url);
        return;
    }
    // A file URL goes to the desktop's handler; no command line is ever built from the name.
    QDesktopServices::openUrl(url);
}

void SetDesktopOpener(DesktopOpener opener)
{
    InstalledOpener() = std::move(opener);
}

QString ProposedPdfPath(const QString& documentPath, int saveAsOpenFolder, const QString& lastExportPath)
{
    // Before the first export there is no last folder: the drawing's own, not wherever the
    // program happened to be started, which a bare file name would mean.
    const QString base = saveAsOpenFolder || lastExportPath.isEmpty()
                             ? documentPath
                             : qx::util::JoinPath(lastExportPath, qx::util::FindFileName(documentPath));
    const QString proposed = qx::util::ReplaceExtension(base, QStringLiteral("pdf"));
    if (!qx::CheckOutputPath(proposed).Refused())
        return proposed;
    // A PDF drawing would be proposed as its own output: the first free numbered name instead.
    for (int n = 1; n < 1000; ++n) {
        const QString numbered = proposed.chopped(4) + QStringLiteral("_%1.pdf").arg(n);
        if (!QFileInfo::exists(numbered))
            return numbered;
    }
    return QString();
}

} // namespace qx::docview
