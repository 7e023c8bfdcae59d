#pragma once
// A WAV recording of a steady tone for the stand-in's speech check, which it hears as that
// many seconds of voice: how a server suite gives the stand-in the voice a spoken turn has.

#include "tests/support/tone.h"

#include <QByteArray>

inline QByteArray voicedWav(double seconds) {
    const QByteArray pcm = pcmTone(int(seconds * 16000) * 2);
    QByteArray wav("RIFF");
    auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    u32(quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(16000), u32(32000), u16(2), u16(16);
    wav += "data";
    u32(quint32(pcm.size()));
    return wav + pcm;
}
