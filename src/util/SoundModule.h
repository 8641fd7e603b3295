// The entry of the sound module: the sound output lives in a library of its own in the plug-in
// folder, loaded when the first sound plays, so that no start waits for the sound system's
// libraries.
#pragma once

#include "platform/Types.h"

#include <QByteArray>

class QAudioFormat;

namespace qx::util {

constexpr char kSoundModule[] = "qxsound.so";
constexpr char kPlaySamplesExport[] = "qxPlaySamples";

// Plays the samples in the format with PlaySoundFromMemory's flags, as it describes; a null format
// stops the sound that plays. TRUE when playing started.
using PlaySamplesFn = BOOL (*)(const QAudioFormat* format, const QByteArray* samples, DWORD flags);

} // namespace qx::util
