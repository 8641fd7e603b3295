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

bool CQXCommandLineInfo::ParseOwnSwitch(const QString& name)
{
    const QString n = name.toLower();
    const QChar third = n.size() > 2 ? n[2] : QChar();
    if (n == u"pi") {
        m_bPrintConfig = 1;
    } else if (n == u"ci") {
        m_bConvertConfig = 1;
        m_bConvert = 1;
        m_nArgIndex = 0;
    } else if (n == u"cm") {
        m_bMerge = 1;
        m_nArgIndex = 0;
    } else if (n == u"cmi") {
        m_bMerge = 1;
        m_bConvertConfig = 1;
        m_nArgIndex = 0;
    } else if (n == u"c") {
        m_bConvert = 1;
        m_nArgIndex = 0;
    } else if (n == u"f") {
        m_bFileList = 1;
    } else if (n == u"ml") {
        m_bMarkupList = 1;
    } else if (n == u"t") {
        m_bPenTable = 1;
        m_nArgIndex = 0;
    } else if (n == u"s") {
        m_bSingleInstance = 1;
    } else if (n == u"dw") {
        m_bShowMagnifier = 1;
    } else if (n == u"rw") {
        m_bShowReference = 1;
    } else if (n.startsWith(u"lf")) {
        m_bSetLog = 1;
        m_bLog = third == u'-' ? 0 : 1;
    } else if (n.startsWith(u"lu")) {
        m_nLogUnit = TrailingNumber(n);
    } else if (n.startsWith(u"ro")) {
        m_nRotation = TrailingNumber(n);
    } else if (n.startsWith(u"mf")) {
        m_bSetMultiFile = 1;
        m_bMultiFile = third == u'-' ? 0 : 1;
    } else if (n == u"analyze") {
        m_bAnalyze = 1;
    } else if (n == u"logonly") {
        m_bLogOnly = 1;
    } else if (n == u"ne") {
        m_bNe = 1;
    } else if (n == u"resetgui") {
        m_bResetGui = 1;
    } else if (n == u"noedit") {
        m_bNoEdit = 1;
    } else if (n == u"nosave") {
        m_bNoSave = 1;
    } else if (n == u"associate") {
        m_bAssociate = 1;
    } else if (n == u"compare") {
        m_bCompare = 1;
        m_nArgIndex = 0;
    } else if (n.startsWith(u"lxml")) {
        m_bLoadXmlPending = 1;
        m_nArgIndex = 0;
    } else if (n == u"ht") {
        m_bHt = 1;
    } else {
        return false;
    }
    return true;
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
