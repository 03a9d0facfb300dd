/*
 * Runs the ffmpeg command-line program as a child process to generate test sounds and to decode
 * files back into samples or sample counts, and adds small file helpers. Every ffmpeg run logs
 * errors only and reads no stdin. A run succeeds only when the process exits normally with code 0.
 * The decoding helpers collect ffmpeg's raw output from its standard output while it runs.
 * ToneShare then measures a decoded buffer, while Snapshot and Names describe folders.
 */
#include "join/JoinFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JoinFixtures {

bool MakeTone(const QString &path, double seconds, int frequency)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(kRate).arg(seconds),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts"), path});
    // waitForFinished returns false when ffmpeg cannot start or runs past two minutes, and either
    // case makes the call fail; -y lets an existing file at path be overwritten.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool MakeSound(const QString &path, double seconds, int frequency, int rate, int channels, const QStringList &codec)
{
    QProcess ffmpeg;
    // The codec arguments sit between the lavfi input and -ac, so they can add inputs of their
    // own. With no -f, ffmpeg takes the output format from the path's extension.
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        QStringList{
            QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(rate).arg(seconds)}
            + codec + QStringList{QStringLiteral("-ac"), QString::number(channels), path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool MakeVoice(const QString &path, double from, double seconds, int rate)
{
    // A buzz whose loudness moves at the pace of syllables, with a
    // half-second pause between sentences every 4 s and one of 1.5 s between
    // paragraphs, which are no chapters; 3 s pauses around 60 s and 120 s.
    QString voice =
        QStringLiteral("0.3*sin(2*PI*180*T)*(0.6+0.4*sin(2*PI*4*T))*lt(mod(T\\,4)\\,3.5)*not(between(T\\,89.8\\,91.3))"
                       "*not(between(T\\,58.5\\,61.5))*not(between(T\\,118.5\\,121.5))");
    // Each T becomes (t+from), so the file continues the book from that second: from 58 starts
    // just before the pause at 58.5 to 61.5 s. The replacement is case-sensitive, so the lowercase
    // t in lt, not and between stays as it is.
    voice.replace(QLatin1Char('T'), QStringLiteral("(t+%1)").arg(from));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("aevalsrc=exprs=%1:s=%2:d=%3").arg(voice).arg(rate).arg(seconds), path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool HasEncoder(const QString &name)
{
    // The encoder list is fetched only once per process. If the run does not finish within a
    // minute, the list stays empty and every name then counts as missing.
    static const QByteArray list = [] {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
        return ffmpeg.waitForFinished(60000) ? ffmpeg.readAllStandardOutput() : QByteArray();
    }();
    // A line of the list: " A....D name   description".
    for (const QByteArray &line : list.split('\n')) {
        // simplified collapses the padding, so fields[0] is the flags column and fields[1] the
        // encoder name, which must match exactly.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[1] == name.toLatin1())
            return true;
    }
    return false;
}

QVector<float> DecodedMono(const QString &path, int rate, const QString &channel)
{
    // An empty channel mixes all channels down with -ac 1; a name such as FC keeps that channel
    // alone through the pan filter.
    const QStringList mix = channel.isEmpty()
        ? QStringList{QStringLiteral("-ac"), QStringLiteral("1")}
        : QStringList{QStringLiteral("-af"), QStringLiteral("pan=mono|c0=") + channel};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                             QStringLiteral("-i"), path}
                     + mix
                     + QStringList{QStringLiteral("-ar"), QString::number(rate), QStringLiteral("-f"),
                                   QStringLiteral("f32le"), QStringLiteral("-")});
    QByteArray bytes;
    if (!ffmpeg.waitForStarted())
        return {};
    // Output is collected in pieces while ffmpeg runs, with each wait lasting at most a second.
    // The read after the loop takes what arrived after the last piece.
    while (ffmpeg.state() != QProcess::NotRunning) {
        ffmpeg.waitForReadyRead(1000);
        bytes += ffmpeg.readAllStandardOutput();
    }
    bytes += ffmpeg.readAllStandardOutput();
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return {};
    // f32le has four bytes per sample, so a trailing partial sample is dropped; one second of mono
    // at 44100 Hz is 176400 bytes, which gives 44100 floats.
    QVector<float> samples(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

double ToneShare(const QVector<float> &mono, int rate, double from, double to, double frequency)
{
    // Times become sample indexes clamped to the buffer, and last is never before first: at 44100
    // Hz, 1.0 to 2.0 s covers indexes 44100 to 88200.
    const qsizetype first = std::clamp<qsizetype>(qsizetype(from * rate), 0, mono.size());
    const qsizetype last = std::clamp<qsizetype>(qsizetype(to * rate), first, mono.size());
    // A window of fewer than two samples gives no measure.
    if (last - first < 2)
        return 0;
    // Goertzel at the frequency against the window's whole power.
    const double w = 2 * M_PI * frequency / rate;
    // The Goertzel recurrence tracks a single frequency; w is that frequency in radians per
    // sample.
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0, power = 0;
    for (qsizetype i = first; i < last; ++i) {
        const double s = mono[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
        power += double(mono[i]) * mono[i];
    }
    const double n = double(last - first);
    // The bin's squared magnitude times 2/n² is the tone's mean power. A sine of amplitude a gives
    // about a²/2 here, which is also its whole mean power power/n, so the share comes out near 1.
    const double tone = (s1 * s1 + s2 * s2 - coefficient * s1 * s2) * 2 / (n * n);
    // The share is capped at 1, and a silent window, whose power is 0, gives 0.
    return power > 0 ? std::min(1.0, tone / (power / n)) : 0;
}

qint64 DecodedSamples(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
                  QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("s16le"),
                  QStringLiteral("-")});
    // -1 is returned both when ffmpeg cannot start and when it exits with an error.
    if (!ffmpeg.waitForStarted())
        return -1;
    qint64 bytes = 0;
    while (ffmpeg.state() != QProcess::NotRunning) {
        ffmpeg.waitForReadyRead(1000);
        // Only sizes are added up, so a long file is counted without keeping its decoded bytes.
        bytes += ffmpeg.readAllStandardOutput().size();
    }
    bytes += ffmpeg.readAllStandardOutput().size();
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return -1;
    // s16le mono uses two bytes per sample at the file's own rate, since no -ar is given: 88200
    // bytes are 44100 samples.
    return bytes / 2;
}

qint64 EncoderGroup(const QString &folder)
{
    const QList<qint64> groups = EncoderGroups(folder);
    // When several encoders match, only the first group found is returned.
    return groups.isEmpty() ? 0 : groups.first();
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Returns true only when all bytes are written in one call; an existing file is truncated
    // first.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QMap<QString, QByteArray> Snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system files are included and subfolders are walked, with keys relative to
    // folder, such as "sub/a.m4a".
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        // Special files (a FIFO) and links are named, never read: that
        // would block, or read another file.
        const QFileInfo info(path);
        const bool regular = info.isFile() && !info.isSymLink();
        // A non-regular entry is stored with a fixed marker in place of its content.
        files.insert(base.relativeFilePath(path), regular ? ReadAll(path) : QByteArray("(special)"));
    }
    return files;
}

QStringList Names(const QString &folder)
{
    // Unlike Snapshot, this lists one level only, folders and hidden entries included but . and ..
    // left out, sorted by name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace JoinFixtures
