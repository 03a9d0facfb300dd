#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Helpers for the join's tests: real AAC files made with ffmpeg, their
// decoded lengths, and files that even root cannot change.
namespace JoinFixtures {

// All generated tones are mono at this rate.
inline constexpr int kRate = 44100;

// Writes a sine tone of the given length as an ADTS AAC file.
bool MakeTone(const QString &path, double seconds, int frequency = 440);
// Writes a sine tone with the given rate, channels and ffmpeg codec
// arguments (for example {"-c:a", "pcm_alaw"}) in the format the name says.
// The arguments may add inputs of their own (a cover: {"-i", picture,
// "-map", ...}) before the output's options.
bool MakeSound(const QString &path, double seconds, int frequency, int rate, int channels, const QStringList &codec);
// Writes seconds of a voice-like sound from from on, at rate, as the file's
// name says (AAC in .m4a, PCM in .wav): a book of kVoiceSeconds whose two
// pauses between chapters (3 s each) have their middles at 60 s and 120 s,
// with shorter pauses between its sentences and paragraphs.
inline constexpr double kVoiceSeconds = 180;
bool MakeVoice(const QString &path, double from, double seconds, int rate);
// Whether the tests' ffmpeg has this encoder (the Windows tools lack the
// ones that need a library of their own, such as libmp3lame).
bool HasEncoder(const QString &name);
// The samples that the real ffmpeg decodes from a file; -1 when it fails.
qint64 DecodedSamples(const QString &path);
// The file decoded by the real ffmpeg to mono at rate (or only its channel
// of that name, "FC"); empty when it fails.
QVector<float> DecodedMono(const QString &path, int rate, const QString &channel = QString());
// The share of the signal's power at frequency (0 to 1) between two times:
// near 1 for a clean tone of that frequency, near 0 for another sound.
double ToneShare(const QVector<float> &mono, int rate, double from, double to, double frequency);

// The process group of the encoder that writes into folder, found in /proc;
// 0 when none runs.
qint64 EncoderGroup(const QString &folder);
// The process groups of every encoder that reads or writes in folder. On
// Windows, where another program's command line is not at hand, the
// processes that run a program from below folder (the join's carried
// encoder runs from its folder in TEMP), their ids as groups.
QList<qint64> EncoderGroups(const QString &folder);
// This program's process group (on Windows its process): one that a
// started program's group must differ from.
qint64 OwnGroup();
// Whether nothing of the process group (on Windows: the process) runs any
// more.
bool GroupEnded(qint64 group);
// Holds every process of the group still (SIGSTOP; on Windows, where a
// group is one process, its threads suspended), and lets it go on again;
// true when done.
bool HoldGroup(qint64 group);
bool ReleaseGroup(qint64 group);
// Makes a FIFO; false where the system has none (Windows).
bool MakeFifo(const QString &path);

QByteArray ReadAll(const QString &path);
bool WriteAll(const QString &path, const QByteArray &bytes);
// Every file below folder (relative path -> content).
QMap<QString, QByteArray> Snapshot(const QString &folder);
// The names in a folder, sorted.
QStringList Names(const QString &folder);

// Makes a file or folder unchangeable for the rest of its life: the immutable
// flag for root (whom modes do not stop), the write bits otherwise; never
// ok() on Windows (see JoinFixturesWin.cpp). Undone by the destructor.
class Unchangeable
{
public:
    explicit Unchangeable(const QString &path);
    ~Unchangeable();
    Unchangeable(const Unchangeable &) = delete;
    Unchangeable &operator=(const Unchangeable &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
    bool m_flag = false;
    unsigned m_mode = 0;
};

// A small file system (tmpfs) mounted at a folder for the object's life,
// with mount's options ("size=1m", "noexec,size=64m"): root only on Linux;
// never mounted() on Windows.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, const QString &options);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace JoinFixtures
