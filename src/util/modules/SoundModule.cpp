// The sound module: plays samples on the default audio output.
#include "util/SoundModule.h"
#include "util/SystemHelpers.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>

#include <memory>

namespace {

using namespace qx::util;

// The one sound that plays; the samples handed to the sound system must outlive the call.
struct PlayingSound {
    QByteArray samples;
    QBuffer buffer;
    std::unique_ptr<QAudioSink> sink;
    bool loop = false;
};

std::unique_ptr<PlayingSound>& CurrentSound()
{
    static std::unique_ptr<PlayingSound> sound;
    return sound;
}

// A synchronous sound never holds the program longer than this.
constexpr int kLongestSyncSoundMs = 10 * 60 * 1000;

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL qxPlaySamples(const QAudioFormat* format,
                                                                     const QByteArray* samples, DWORD flags)
{
    std::unique_ptr<PlayingSound>& current = CurrentSound();
    const bool busy = current && current->sink && current->sink->state() == QAudio::ActiveState;
    if (!format || !samples) {
        current.reset();
        return TRUE;
    }
    if (busy && (flags & SND_NOSTOP))
        return FALSE;
    current.reset();

    auto sound = std::make_unique<PlayingSound>();
    sound->samples = *samples;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(*format))
        return FALSE;
    sound->buffer.setData(sound->samples);
    if (!sound->buffer.open(QIODevice::ReadOnly))
        return FALSE;
    sound->loop = (flags & SND_LOOP) != 0;
    sound->sink = std::make_unique<QAudioSink>(device, *format);
    PlayingSound* raw = sound.get();
    // At the end of the samples the sink falls idle: a looping sound starts over, any other stops.
    QObject::connect(raw->sink.get(), &QAudioSink::stateChanged, raw->sink.get(), [raw](QAudio::State state) {
        if (state != QAudio::IdleState)
            return;
        if (raw->loop) {
            raw->buffer.seek(0);
            raw->sink->start(&raw->buffer);
        } else {
            raw->sink->stop();
        }
    });
    raw->sink->start(&raw->buffer);
    if (raw->sink->error() != QAudio::NoError)
        return FALSE;

    if (!(flags & SND_ASYNC) && !sound->loop) {
        QEventLoop wait;
        QObject::connect(raw->sink.get(), &QAudioSink::stateChanged, &wait, [&wait](QAudio::State state) {
            if (state == QAudio::StoppedState)
                wait.quit();
        });
        QTimer::singleShot(kLongestSyncSoundMs, &wait, &QEventLoop::quit);
        if (raw->sink->state() != QAudio::StoppedState)
            wait.exec();
        return raw->sink->error() == QAudio::NoError || raw->sink->error() == QAudio::UnderrunError ? TRUE
                                                                                                    : FALSE;
    }
    current = std::move(sound);
    return TRUE;
}
