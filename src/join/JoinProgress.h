#pragma once

#include "join/JoinRequest.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where a join stands, told to its host as one share of the whole join: each
// phase has its stretch of the bar, and the share never goes back.
class ProgressMeter
{
public:
    explicit ProgressMeter(JoinHost &host) : m_host(host) {}

    // Shows text in phase, done (0 to 1) of the way through it; run facts
    // only while the encoder runs.
    void show(ProgressReport::Phase phase, double done, const QString &text,
              std::optional<double> runShare = std::nullopt, std::optional<qint64> secondsLeft = std::nullopt);
    // The bar back at rest: 0 and the idle caption.
    void showIdle();

private:
    JoinHost &m_host;
    double m_share = 0;
};

// The progress of the encoder's run, from the progress file it writes
// (-progress), or of the encoders running at once, from theirs: the share
// of the total length written so far and, once it can be told, the time
// left.
class EncoderProgress
{
public:
    // stopHint: how the user can stop the join, shown once the run takes a
    // while ("" for none).
    // totalSeconds: what all the files' encoders write together.
    // elapsed: the run's milliseconds so far; a clock started here when
    // none is given.
    EncoderProgress(const QStringList &files, double totalSeconds, int count, bool copying, QString stopHint,
                    std::function<qint64()> elapsed = {});

    // The text before the encoder has said anything.
    QString startText() const { return text(std::nullopt, std::nullopt); }
    // Reads what the encoder added to its file and shows it.
    void update(ProgressMeter &meter);

    // "Joining 12 file(s).. please wait. 42 % - about 1 min 10 s left".
    static QString runText(int count, bool copying, std::optional<int> percent, std::optional<qint64> secondsLeft);
    // "45 s", "1 min 10 s", "2 h 5 min".
    static QString durationText(qint64 seconds);

private:
    QString text(std::optional<int> percent, std::optional<qint64> secondsLeft) const;

    // One encoder's progress file, read as it grows.
    struct Reader
    {
        QString file;
        qint64 readTo = 0;
        QByteArray partial;
        double written = 0; // seconds of output
        void read();
    };

    QList<Reader> m_readers;
    double m_totalSeconds;
    int m_count;
    bool m_copying;
    QString m_stopHint;
    std::function<qint64()> m_elapsed;
};
