// The framework's part of the command line: the file to open, the shell command (open, print,
// print to, DDE), the printer of a print-to and the embedding and automation flags. The program's
// own switches are recognised by CQXCommandLineInfo, which derives from this.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>

class CCommandLineInfo {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing
    };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One argument, its leading '-' removed when it is a switch. The last argument ends the line:
    // a file name then turns the default new-file command into opening that file.
    virtual void ParseParam(const QString& param, BOOL isFlag, BOOL isLast);
    // The switches this part knows, by name without its '-'.
    static QStringList SwitchNames();

    QString m_strFileName;
    // Further files named after the first, opened after it in their order.
    QStringList m_strMoreFiles;
    ShellCommand m_nShellCommand = FileNew;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;

protected:
    void ParseParamFlag(const QString& flag);
    void ParseParamNotFlag(const QString& param);
    void ParseLast(BOOL isLast);
};

// Hands every argument (without the program name) to info.ParseParam. A switch starts with '-';
// "--" ends the switches, so every later argument is a file name even when it starts with '-'.
// An argument starting with '/' is a path.
void ParseCommandLine(CCommandLineInfo& info, const QStringList& arguments);
