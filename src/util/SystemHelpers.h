// Small questions to the system (version, user, locale, module versions) and the hand-offs to the
// desktop: sound, clipboard, browser.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QAudioFormat;
class QObject;

namespace qx::util {

// The program behaves as on the newest Windows version its design knows, so every version test
// answers yes.
BOOL IsWindowsXPOrLater();
BOOL IsWindows2000OrLater();
BOOL IsWindowsNT();

// The logon name of the user; out stays as it was when the system gives none. Always TRUE.
BOOL GetCurrentUserName(QString& out);

// The user locale's measurement system: 0 metric, 1 U.S. units, -1 when it can't be told.
int GetMeasurementSystem();

// A stored time as the user reads it: the date in the locale's short date format, the time in the
// locale's own time format with seconds (no time zone: stored times carry none). Empty for a time
// that is no valid date or clock time.
QString LocaleDateText(const SYSTEMTIME& time);
QString LocaleTimeText(const SYSTEMTIME& time);

// The version of a module as four 16-bit numbers. The program itself (an empty path or its own
// file) carries the application's version ("7.0.0" or "7.0.0.1"); other modules carry no version
// information here, which gives E_FAIL.
HRESULT GetModuleVersion(const QString& modulePath, WORD& major, WORD& minor, WORD& build, WORD& revision);

// Sound flags as the callers pass them.
constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_PURGE = 0x0040;

// The sample format and the samples of a RIFF/WAVE image with plain samples (8, 16 or 32-bit PCM,
// 32-bit float). Sound data comes from markup files, so it is read here, bounded, rather than by a
// media decoder. FALSE for anything else or a damaged image; a data chunk longer than the image is
// cut to what the image holds.
bool ReadWaveImage(const QByteArray& image, QAudioFormat& format, QByteArray& samples);

// Plays a RIFF/WAVE image held in memory (the call keeps its own copy). A new sound stops the
// one playing, unless SND_NOSTOP is given; an empty image just stops it. With SND_ASYNC the call
// returns at once, else when the sound has ended. TRUE when playing started.
BOOL PlaySoundFromMemory(const QByteArray& waveImage, DWORD flags);

// Puts the text on the clipboard as plain text. The owner (a window or null) only says who put
// it there. FALSE without a running application that has a clipboard.
BOOL CopyTextToClipboard(QObject* owner, const QString& text);

// Opens a file or an internet address with the desktop's handler; when that fails, with the
// command registered for ".htm" documents in the classes-root store. TRUE when something started.
BOOL OpenInBrowser(const QString& target, int showCommand);

// The program and arguments of a registered open command with the target filled in: the first
// "%1" inside double quotes is cut with its quotes and all after it, else the first bare "%1" and
// all after it; the target is appended as an argument of its own. Empty when the command names no
// program.
QStringList BrowserCommandArguments(const QString& commandLine, const QString& target);

} // namespace qx::util
