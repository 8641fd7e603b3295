/*
 * Splits a command line into switches and plain arguments and turns them into a shell command,
 * file names and printer data. ParseCommandLine hands the arguments in order to ParseParam, which
 * passes each to the flag or the non-flag parser and then to ParseLast. The order matters, because
 * a plain argument is placed by what the earlier ones have already set. The defaults that depend
 * on the whole line are settled at its last argument.
 */
#include "app/CommandLineInfo.h"

void CCommandLineInfo::ParseParam(const QString& param, BOOL isFlag, BOOL isLast)
{
    if (isFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(isLast);
}

namespace {

// The switches the shell passes (printing, registration, DDE start); any other is ignored here.
struct ShellSwitch {
    const char* name;
    void (*apply)(CCommandLineInfo& info);
};

constexpr ShellSwitch kShellSwitches[] = {
    {"pt", [](CCommandLineInfo& c) { c.m_nShellCommand = CCommandLineInfo::FilePrintTo; }},
    {"p", [](CCommandLineInfo& c) { c.m_nShellCommand = CCommandLineInfo::FilePrint; }},
    {"register", [](CCommandLineInfo& c) { c.m_nShellCommand = CCommandLineInfo::AppRegister; }},
    {"regserver", [](CCommandLineInfo& c) { c.m_nShellCommand = CCommandLineInfo::AppRegister; }},
    {"unregister", [](CCommandLineInfo& c) { c.m_nShellCommand = CCommandLineInfo::AppUnregister; }},
    {"unregserver", [](CCommandLineInfo& c) { c.m_nShellCommand = CCommandLineInfo::AppUnregister; }},
    {"dde", [](CCommandLineInfo& c) { c.m_nShellCommand = CCommandLineInfo::FileDDE; }},
    {"embedding", [](CCommandLineInfo& c) { c.m_bRunEmbedded = TRUE; }},
    {"automation", [](CCommandLineInfo& c) { c.m_bRunAutomated = TRUE; }},
};

} // namespace

void CCommandLineInfo::ParseParamFlag(const QString& flag)
{
    // The names in the table are lower case, so -PT and -pt find the same row.
    const QString f = flag.toLower();
    for (const ShellSwitch& row : kShellSwitches)
        if (f == QLatin1String(row.name)) {
            row.apply(*this);
            return;
        }
}

QStringList CCommandLineInfo::SwitchNames()
{
    QStringList names;
    for (const ShellSwitch& row : kShellSwitches)
        names << QString::fromLatin1(row.name);
    return names;
}

// After -pt, the arguments a.plt, P1, D1 and L1 become file, printer, driver and port, and a fifth
// is dropped. Without a switch the last three would be further files to open.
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
    // Only the default command gives way to the file name; a print or DDE command set by a switch
    // stays.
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
        // Only the first "--" is skipped; a later one is a plain argument. For "a.plt --"
        // lastIndex stays 0, so a.plt still ends the line.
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
        // A lone "-" is a plain argument, since nothing follows the sign.
        const bool isFlag = !ended && arg.size() > 1 && arg.front() == u'-';
        info.ParseParam(isFlag ? arg.mid(1) : arg, isFlag ? TRUE : FALSE, i == lastIndex ? TRUE : FALSE);
    }
}
