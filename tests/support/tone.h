#pragma once
// A 440 Hz tone as 16 kHz mono 16-bit PCM: loud enough to show a level, and heard by the
// stand-in as a voice once it lasts a tenth of a second.

#include <QByteArray>
#include <QtEndian>

#include <cmath>

inline QByteArray pcmTone(int bytes) {
    QByteArray b(bytes, '\0');
    auto* d = reinterpret_cast<uchar*>(b.data());
    for (int i = 0; i + 1 < bytes; i += 2) qToLittleEndian(qint16(8000 * std::sin(2 * M_PI * 440 * (i / 2) / 16000.0)), d + i);
    return b;
}
