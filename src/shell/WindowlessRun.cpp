#include "shell/WindowlessRun.h"

#include "app/QXCommandLineInfo.h"
#include "app/Settings.h"
#include "app/CommandLineSwitches.h"
#include "convert/UnattendedConversion.h"
#include "markup/MarkupDefaults.h"
#include "model/ThumbnailSettings.h"
#include "readers/pdfps/PdfRaster.h"
#include "readers/pdfps/PsRaster.h"

#include <QFile>
#include <QFileInfo>

#include <span>

namespace qx::app {

bool IsWindowlessStart(const CQXCommandLineInfo& cmd)
{
    return qx::convert::IsWindowlessRun(cmd) && !cmd.m_bAssociate && !cmd.m_bResetGui;
}

bool DrawsPageDescriptions(const CQXCommandLineInfo& cmd)
{
    if (!IsWindowlessStart(cmd) || !(cmd.m_bConvert || cmd.m_bMerge) || cmd.m_bAnalyze || cmd.m_bLogOnly ||
        cmd.m_bFileList || cmd.m_strFileName.isEmpty())
        return false;
    const QString& input = cmd.m_strFileName;
    if (input.contains(u'*') || input.contains(u'?')) {
        const QString name = input.toLower();
        return name.endsWith(QLatin1String(".pdf")) || name.endsWith(QLatin1String(".ps")) ||
               name.endsWith(QLatin1String(".eps"));
    }
    // Only a regular file is looked into: opening a pipe would wait for its writer, and what was
    // read from it here would be gone for the conversion.
    if (!QFileInfo(input).isFile())
        return false;
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(qx::readers::kPsHeadBytes);
    const std::span<const BYTE> bytes(reinterpret_cast<const BYTE*>(head.constData()),
                                      static_cast<std::size_t>(head.size()));
    return qx::readers::IsPdfHeader(bytes) || qx::readers::IsPsHeader(bytes);
}

void LoadWindowlessSettings(const CQXCommandLineInfo& cmd)
{
    theSettings.LoadFromRegistry();
    qx::model::LoadThumbnailSettings();
    LoadMarkupSettings();
    qx::app::ApplyCommandLineSwitches(cmd);
}

int RunWindowless(const QStringList& arguments)
{
    theSettings.LoadStartupSettings();
    theSettings.LoadDrawingScales();
    CQXCommandLineInfo cmd;
    ParseCommandLine(cmd, arguments);
    LoadWindowlessSettings(cmd);
    const int code = qx::convert::RunUnattendedConversion(cmd, theSettings);
    qx::app::StoreCommandLineSwitches(cmd);
    return code;
}

} // namespace qx::app
