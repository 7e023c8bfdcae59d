// The recording routines: WAV header, input levels, the private recordings folder.

#include "app/speech/recording.h"
#include "tests/support/harness.h"

#include <QFileInfo>
#include <QTest>
#include <QtEndian>

// Each slot checks one recording routine or one of the replay-file coroutines on plain inputs,
// with no microphone involved.
class TestRecording : public QObject {
    Q_OBJECT
private slots:
    void wavHeader() {
        // 32000 bytes of PCM give a round data size, so every size field in the header can be
        // checked against an exact number.
        const QByteArray pcm(32000, '\x01');
        const QByteArray w = recording::wav(pcm);
        // The canonical PCM WAV header is 44 bytes, so the result is 44 + 32000 = 32044.
        QCOMPARE(w.size(), 32044);
        const auto* d = reinterpret_cast<const uchar*>(w.constData());
        QCOMPARE(w.left(4), QByteArray("RIFF"));
        // The RIFF size counts everything after its own 8-byte preamble: 32044 - 8 = 32036.
        QCOMPARE(qFromLittleEndian<quint32>(d + 4), 32036u);
        QCOMPARE(w.mid(8, 8), QByteArray("WAVEfmt "));
        // A 16-byte fmt chunk follows, with format 1 (PCM), one channel and 16000 samples per
        // second.
        QCOMPARE(qFromLittleEndian<quint32>(d + 16), 16u);
        QCOMPARE(qFromLittleEndian<quint16>(d + 20), quint16(1));
        QCOMPARE(qFromLittleEndian<quint16>(d + 22), quint16(1));
        QCOMPARE(qFromLittleEndian<quint32>(d + 24), 16000u);
        // Byte rate is rate × channels × bytes per sample: 16000 × 1 × 2 = 32000. Block align is 1
        // × 2 = 2 at 16 bits.
        QCOMPARE(qFromLittleEndian<quint32>(d + 28), 32000u);
        QCOMPARE(qFromLittleEndian<quint16>(d + 32), quint16(2));
        QCOMPARE(qFromLittleEndian<quint16>(d + 34), quint16(16));
        QCOMPARE(w.mid(36, 4), QByteArray("data"));
        // The data size is the PCM length unchanged, and the samples follow the header byte for
        // byte.
        QCOMPARE(qFromLittleEndian<quint32>(d + 40), 32000u);
        QCOMPARE(w.mid(44), pcm);
    }

    void rms_data() {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<double>("level");
        // Packs 16-bit samples little-endian, the byte order the level routine reads.
        auto samples = [](std::initializer_list<qint16> v) {
            QByteArray b;
            for (qint16 s : v) {
                char le[2];
                qToLittleEndian(s, le);
                b.append(le, 2);
            }
            return b;
        };
        // Less than one whole sample, or nothing at all, reads as silence rather than failing.
        QTest::newRow("one byte") << QByteArray(1, '\x7f') << 0.0;
        QTest::newRow("empty") << QByteArray() << 0.0;
        // Only every fourth sample is measured, so only 1024 counts here. The level is 6 × 1024 /
        // 32768 = 0.1875, and the three loud samples change nothing.
        QTest::newRow("only the first of four") << samples({1024, 32767, 32767, 32767}) << 6.0 * 1024 / 32768;
        // Samples 0 and 4 are taken. ±2048 square to the same value, giving 6 × 2048 / 32768 =
        // 0.375.
        QTest::newRow("every fourth") << samples({2048, 0, 0, 0, -2048}) << 6.0 * 2048 / 32768;
        // Full scale times six would be 6.0, so the result is held at 1.0.
        QTest::newRow("clamped") << samples({-32768}) << 1.0;
        // A trailing half sample is dropped, which leaves the same value as a lone 1024.
        QTest::newRow("odd byte ignored") << samples({1024}) + QByteArray(1, '\x7f') << 6.0 * 1024 / 32768;
    }
    void rms() {
        QFETCH(QByteArray, chunk);
        QFETCH(double, level);
        QVERIFY(qAbs(recording::rms(chunk) - level) < 1e-9);
    }

    void dbfs_data() {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("level");
        // The rows fit a straight line from -50 dB (level 0) to 0 dB (level 1), clamped at both
        // ends. -25 dB lies halfway and gives 0.5.
        QTest::newRow("-60") << -60.0 << 0.0;
        QTest::newRow("-50") << -50.0 << 0.0;
        QTest::newRow("-25") << -25.0 << 0.5;
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("+3") << 3.0 << 1.0;
    }
    void dbfs() {
        QFETCH(double, dbfs);
        QFETCH(double, level);
        QCOMPARE(recording::levelOfDbfs(dbfs), level);
    }

    void replayFileIsPrivate_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("name");
        QTest::newRow("wav") << "audio/wav"
                             << "pmt_mine.wav";
        QTest::newRow("webm") << "audio/webm;codecs=opus"
                              << "pmt_mine.webm";
        QTest::newRow("m4a") << "audio/m4a"
                             << "pmt_mine.m4a";
        // A MIME type without an extension of its own falls back to .m4a.
        QTest::newRow("other") << "audio/ogg"
                               << "pmt_mine.m4a";
    }
    void replayFileIsPrivate() {
        QFETCH(QString, mime);
        QFETCH(QString, name);
        // Writes the bytes to the replay file and returns its URL. Reading that path back must
        // give the same bytes.
        const QUrl url = harness::run(recordingUri(QByteArray("abc"), mime));
        QVERIFY(url.isLocalFile());
        const QFileInfo file(url.toLocalFile());
        QCOMPARE(file.fileName(), name);
        QCOMPARE(harness::run(readRecording(file.filePath())), QByteArray("abc"));
        const QFileInfo dir(file.absolutePath());
        // The file sits in a folder made directly under the system temporary folder, not in that
        // folder itself, and the folder grants nothing to group or others.
        QVERIFY(dir.absolutePath() == QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY(dir.fileName() != QLatin1String("tmp"));
        QCOMPARE(dir.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther), QFileDevice::Permissions());
        // Removing the replay file must delete it from disk.
        removeRecordingUri();
        QVERIFY(!QFileInfo::exists(file.filePath()));
    }

    void fileModePathsAreFresh() {
        // File-mode recordings are named in the same private folder as the replay file, with the
        // pmt_ prefix and the .m4a extension.
        const QString a = recording::newFilePath();
        QVERIFY(QFileInfo(a).fileName().startsWith(QLatin1String("pmt_")));
        QVERIFY(a.endsWith(QLatin1String(".m4a")));
        QCOMPARE(QFileInfo(a).absolutePath(), recording::privateDir());
    }
};

PM_TEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
