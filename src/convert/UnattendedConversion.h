// The command-line modes that convert or report without a person: -analyze and -logonly (the
// report beside the input), -c/-ci (one file, a list or a pattern) and -cm/-cmi (a list or a
// pattern merged into one file). They read their drawings without any window and say on stderr
// why an input or output failed.
#pragma once

#include "convert/RunStatus.h"
#include "platform/Types.h"

#include <QString>
#include <QStringList>
#include <vector>

class CQXCommandLineInfo;
class CSettings;

namespace qx::convert {

// Whether the command line asks for one of these modes (a plot configuration's printing is not
// one: it prints through a view).
bool IsWindowlessRun(const CQXCommandLineInfo& cmd);

// The lines of a list file (file lists, markup lists, merge lists): trailing white space cut,
// empty lines and lines that begin with white space left out. FALSE when the file is not a
// readable regular file.
BOOL ReadListFile(const QString& path, std::vector<QString>& lines);

// Whether an input names its files by a pattern: a "*" or "?" in it.
bool IsPattern(const QString& input);

// The files a pattern input names: its folder part as given (with its slash, or empty), and the
// names in that folder, hidden ones included, that match the rest, in the order of their names.
struct PatternFiles {
    QString folder;
    QStringList names;
    bool folderFound = false;
    // Matching files whose names are no UTF-8 (from an older system or share): no path made of
    // text opens them, so the run names them as inputs it could not open.
    QStringList unusable;
};
PatternFiles MatchPattern(const QString& input);

// Runs the mode and answers the exit status. settings are the program's, as start-up read them;
// a configuration run (-ci, -cmi) reads its configuration into them. checked, when given, are
// the files the pattern input matched when the start looked at them: the run converts those, and
// none that came later.
int RunUnattendedConversion(const CQXCommandLineInfo& cmd, CSettings& settings,
                            const PatternFiles* checked = nullptr);

// Order of merged files: whole paths compared with the letters A to Z counting as a to z.
int CompareFilePaths(const QString& a, const QString& b);

} // namespace qx::convert
