// The program's command line: every switch the program knows and the arguments they take.
// Switch names are matched without regard to case; what start-up does with the fields is the
// application's matter.
#pragma once

#include "app/CommandLineInfo.h"

class CQXCommandLineInfo : public CCommandLineInfo {
public:
    CQXCommandLineInfo() = default;

    void ParseParam(const QString& param, BOOL isFlag, BOOL isLast) override;

    // True when one of the modes that run without a person was asked for: they never wait for
    // a window, never take part in the single-instance hand-over and get the offscreen platform
    // when there is no display.
    bool IsUnattended() const;
    // Every switch the parser knows, the shell's ones included, by name without its '-'.
    static QStringList SwitchNames();

    int m_bPrintConfig = 0;
    int m_bConvert = 0;
    int m_bAnalyze = 0;
    int m_bLogOnly = 0;
    int m_bConvertConfig = 0;
    int m_bFileList = 0;
    int m_bPenTable = 0;
    int m_bSingleInstance = 0;
    int m_bShowMagnifier = 0;
    int m_bShowReference = 0;
    int m_bSetLog = 0;
    int m_bLog = 0;
    int m_nLogUnit = -1;
    int m_nRotation = 0;
    int m_nArgIndex = 0;
    int m_bSetMultiFile = 0;
    int m_bMultiFile = 0;
    int m_bMerge = 0;
    int m_bHt = 0;
    int m_bMarkupList = 0;
    int m_bNe = 0;
    int m_bResetGui = 0;
    int m_bAssociate = 0;
    int m_bCompare = 0;
    int m_bLoadXml = 0;
    int m_bLoadXmlPending = 0;
    int m_bNoSave = 0;
    int m_bNoEdit = 0;
    QString m_strAssociateExt;
    QString m_strMarkupList;
    QString m_strXmlMarkup;
    QString m_strFormat;
    QString m_strOutput;
    QString m_strConfig;
    QString m_strPenTableFile;
    QString m_strCompareFile;

private:
    // TRUE when the switch was one of the program's own.
    bool ParseOwnSwitch(const QString& name);
    // TRUE when a conversion or XML rule took the argument for itself.
    bool ParsePositional(const QString& param, BOOL isLast);
};
