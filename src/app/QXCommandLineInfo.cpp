#include "app/QXCommandLineInfo.h"

#include <climits>

namespace {

// The decimal number right after a two-letter switch (/lu1, /ro90): an optional sign and the
// leading digits; no digits give 0. Clamped instead of overflowing.
int TrailingNumber(const QString& name)
{
    qsizetype i = 2;
    bool negative = false;
    if (i < name.size() && (name[i] == u'-' || name[i] == u'+')) {
        negative = name[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i) {
        value = value * 10 + (name[i].unicode() - u'0');
        if (value > INT_MAX)
            value = INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

namespace {

// The program's own switches, tried in this order. A switch with `suffix` takes what follows its
// name as its value (/lf- turns the log off, /ro90 rotates); the others match whole.
struct OwnSwitch {
    const char* name;
    bool suffix;
    void (*apply)(CQXCommandLineInfo& info, const QString& name);
};

using Info = CQXCommandLineInfo;

// The character after a two-letter switch name: '-' turns a flag off.
QChar Third(const QString& n)
{
    return n.size() > 2 ? n[2] : QChar();
}

constexpr OwnSwitch kOwnSwitches[] = {
    {"pi", false, [](Info& c, const QString&) { c.m_bPrintConfig = 1; }},
    {"ci", false,
     [](Info& c, const QString&) { c.m_bConvertConfig = 1, c.m_bConvert = 1, c.m_nArgIndex = 0; }},
    {"cm", false, [](Info& c, const QString&) { c.m_bMerge = 1, c.m_nArgIndex = 0; }},
    {"cmi", false,
     [](Info& c, const QString&) { c.m_bMerge = 1, c.m_bConvertConfig = 1, c.m_nArgIndex = 0; }},
    {"c", false, [](Info& c, const QString&) { c.m_bConvert = 1, c.m_nArgIndex = 0; }},
    {"f", false, [](Info& c, const QString&) { c.m_bFileList = 1; }},
    {"ml", false, [](Info& c, const QString&) { c.m_bMarkupList = 1; }},
    {"t", false, [](Info& c, const QString&) { c.m_bPenTable = 1, c.m_nArgIndex = 0; }},
    {"s", false, [](Info& c, const QString&) { c.m_bSingleInstance = 1; }},
    {"dw", false, [](Info& c, const QString&) { c.m_bShowMagnifier = 1; }},
    {"rw", false, [](Info& c, const QString&) { c.m_bShowReference = 1; }},
    {"lf", true, [](Info& c, const QString& n) { c.m_bSetLog = 1, c.m_bLog = Third(n) == u'-' ? 0 : 1; }},
    {"lu", true, [](Info& c, const QString& n) { c.m_nLogUnit = TrailingNumber(n); }},
    {"ro", true, [](Info& c, const QString& n) { c.m_nRotation = TrailingNumber(n); }},
    {"mf", true,
     [](Info& c, const QString& n) { c.m_bSetMultiFile = 1, c.m_bMultiFile = Third(n) == u'-' ? 0 : 1; }},
    {"analyze", false, [](Info& c, const QString&) { c.m_bAnalyze = 1; }},
    {"logonly", false, [](Info& c, const QString&) { c.m_bLogOnly = 1; }},
    {"ne", false, [](Info& c, const QString&) { c.m_bNe = 1; }},
    {"resetgui", false, [](Info& c, const QString&) { c.m_bResetGui = 1; }},
    {"noedit", false, [](Info& c, const QString&) { c.m_bNoEdit = 1; }},
    {"nosave", false, [](Info& c, const QString&) { c.m_bNoSave = 1; }},
    {"associate", false, [](Info& c, const QString&) { c.m_bAssociate = 1; }},
    {"compare", false, [](Info& c, const QString&) { c.m_bCompare = 1, c.m_nArgIndex = 0; }},
    {"lxml", true, [](Info& c, const QString&) { c.m_bLoadXmlPending = 1, c.m_nArgIndex = 0; }},
    {"ht", false, [](Info& c, const QString&) { c.m_bHt = 1; }},
};

} // namespace

bool CQXCommandLineInfo::ParseOwnSwitch(const QString& name)
{
    const QString n = name.toLower();
    for (const OwnSwitch& row : kOwnSwitches) {
        const QLatin1String key(row.name);
        if (row.suffix ? n.startsWith(key) : n == key) {
            row.apply(*this, n);
            return true;
        }
    }
    return false;
}

QStringList CQXCommandLineInfo::SwitchNames()
{
    QStringList names = CCommandLineInfo::SwitchNames();
    for (const OwnSwitch& row : kOwnSwitches)
        names << QString::fromLatin1(row.name);
    return names;
}

bool CQXCommandLineInfo::ParsePositional(const QString& param, BOOL isLast)
{
    if (m_bAssociate)
        m_strAssociateExt = param;
    if (m_bCompare) {
        if (m_nArgIndex == 0)
            m_strFileName = param;
        else if (m_nArgIndex == 1)
            m_strCompareFile = param;
        ++m_nArgIndex;
    }
    if (m_bPrintConfig) {
        if (isLast)
            m_strFileName = param;
        else
            m_strConfig = param;
    }
    if (m_bFileList)
        m_strFileName = param;
    if (m_bPenTable) {
        if (m_nArgIndex == 0)
            m_strPenTableFile = param;
        else if (m_nArgIndex == 1)
            m_strFileName = param;
        ++m_nArgIndex;
    }
    if (m_bAnalyze)
        m_strFileName = param;
    if (m_bMarkupList)
        m_strMarkupList = param;
    if (m_bLoadXmlPending && m_nArgIndex == 0) {
        m_strXmlMarkup = param;
        m_bLoadXml = 1;
        m_bLoadXmlPending = 0;
        ++m_nArgIndex;
        return true;
    }
    if (m_bConvert || m_bMerge) {
        // Further arguments are counted and dropped.
        QString* const withConfig[] = {&m_strConfig, &m_strFormat, &m_strFileName, &m_strOutput};
        QString* const plain[] = {&m_strFormat, &m_strFileName, &m_strOutput};
        if (m_bConvertConfig) {
            if (m_nArgIndex >= 0 && m_nArgIndex < 4)
                *withConfig[m_nArgIndex] = param;
        } else if (m_nArgIndex >= 0 && m_nArgIndex < 3) {
            *plain[m_nArgIndex] = param;
        }
        if (m_nArgIndex < INT_MAX)
            ++m_nArgIndex;
        return true;
    }
    return false;
}

void CQXCommandLineInfo::ParseParam(const QString& param, BOOL isFlag, BOOL isLast)
{
    if (isFlag) {
        // Our own switches end the line too: "a.plt -ro90" opens a.plt.
        if (!ParseOwnSwitch(param))
            CCommandLineInfo::ParseParam(param, isFlag, isLast);
        else
            ParseLast(isLast);
        return;
    }
    if (!ParsePositional(param, isLast)) {
        const qsizetype files = m_strMoreFiles.size();
        CCommandLineInfo::ParseParam(param, isFlag, isLast);
        // An argument a switch has claimed (a compared file, a list, a pen table, a markup
        // list) is no further document to open.
        if (m_bAssociate || m_bCompare || m_bPrintConfig || m_bFileList || m_bPenTable || m_bAnalyze ||
            m_bMarkupList)
            m_strMoreFiles.resize(files);
    } else
        // The line still ends here: "a.plt -lxml m.xml" must open a.plt like any other file.
        ParseLast(isLast);
}

bool CQXCommandLineInfo::IsUnattended() const
{
    return m_bPrintConfig || m_bConvert || m_bAnalyze || m_bLogOnly || m_bMerge || m_bAssociate ||
           m_bResetGui || m_nShellCommand == FilePrint || m_nShellCommand == FilePrintTo;
}
