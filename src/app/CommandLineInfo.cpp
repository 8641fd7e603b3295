#include "app/CommandLineInfo.h"

void CCommandLineInfo::ParseParam(const QString& param, BOOL isFlag, BOOL isLast)
{
    if (isFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(isLast);
}

void CCommandLineInfo::ParseParamFlag(const QString& flag)
{
    const QString f = flag.toLower();
    if (f == u"pt")
        m_nShellCommand = FilePrintTo;
    else if (f == u"p")
        m_nShellCommand = FilePrint;
    else if (f == u"register" || f == u"regserver")
        m_nShellCommand = AppRegister;
    else if (f == u"unregister" || f == u"unregserver")
        m_nShellCommand = AppUnregister;
    else if (f == u"dde")
        m_nShellCommand = FileDDE;
    else if (f == u"embedding")
        m_bRunEmbedded = TRUE;
    else if (f == u"automation")
        m_bRunAutomated = TRUE;
    // Any other switch is ignored here.
}

void CCommandLineInfo::ParseParamNotFlag(const QString& param)
{
    if (m_strFileName.isEmpty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.isEmpty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.isEmpty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.isEmpty())
        m_strPortName = param;
    else if (m_nShellCommand == FileNew || m_nShellCommand == FileOpen)
        m_strMoreFiles << param;
}

void CCommandLineInfo::ParseLast(BOOL isLast)
{
    if (!isLast)
        return;
    if (m_nShellCommand == FileNew && !m_strFileName.isEmpty())
        m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void ParseCommandLine(CCommandLineInfo& info, const QStringList& arguments)
{
    // Which argument is the last one handed on: a trailing "--" is not an argument.
    qsizetype lastIndex = -1;
    bool ended = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!ended && arguments[i] == u"--") {
            ended = true;
            continue;
        }
        lastIndex = i;
    }
    ended = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (!ended && arg == u"--") {
            ended = true;
            continue;
        }
        const bool isFlag = !ended && arg.size() > 1 && arg.front() == u'-';
        info.ParseParam(isFlag ? arg.mid(1) : arg, isFlag ? TRUE : FALSE, i == lastIndex ? TRUE : FALSE);
    }
}
