#include "join/EncoderCommands.h"

#include "base/FileSystemName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The stream every join reads and writes: the first audio stream of input 0.
const QString kFirstAudio = QStringLiteral("0:a:0");

QString FileUrl(const QString &path)
{
    return QStringLiteral("file:") + path;
}

// The output, a new empty file the join made (hidden on Windows), opened
// without being emptied: Windows refuses to empty a hidden file by its name.
QStringList OutputFile(const QString &path)
{
    return {QStringLiteral("-truncate"), QStringLiteral("0"), FileUrl(path)};
}

} // namespace

QStringList ToolArguments(ToolMessages messages)
{
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                          messages == ToolMessages::Errors ? QStringLiteral("error") : QStringLiteral("info"),
                          QStringLiteral("-y")};
    // Without the progress line it writes over and over at that level.
    if (messages == ToolMessages::Info)
        arguments << QStringLiteral("-nostats");
    return arguments;
}

QStringList ToolInput(const QString &format, const QString &path)
{
    return {QStringLiteral("-protocol_whitelist"),
            QStringLiteral("file"),
            QStringLiteral("-f"),
            format,
            QStringLiteral("-i"),
            FileUrl(path)};
}

QString ForTool(const QString &path)
{
    return QFileInfo(path).isRelative() ? QDir::current().absoluteFilePath(path) : path;
}

QByteArray ListLine(const QString &path)
{
    // The name in the file system's bytes, as the encoder opens it (UTF-8
    // on Windows, not the ANSI code page that would lose characters).
    QByteArray quoted = FileSystemName(path);
    quoted.replace('\'', "'\\''");
    return "file '" + quoted + "'";
}

QByteArray ConcatList(const QList<EncoderInput> &inputs, bool copy)
{
    QByteArrayList lines;
    for (const EncoderInput &input : inputs)
        lines << ListLine(input.path) + "\r\noption format_whitelist "
                + (copy ? QByteArrayLiteral("aac") : input.format.toLatin1());
    return lines.join("\r\n");
}

namespace {

// Cuts a stream at exact samples; the encoder's frames then start at the
// cut. The samples are counted, not taken from timestamps, which a
// decoder's dropped priming can leave with gaps.
QByteArray CutFilter(qint64 skip, qint64 take)
{
    QByteArray cut = "asetpts=N/SR/TB,atrim=start_sample=" + QByteArray::number(skip);
    if (take >= 0)
        cut += ":end_sample=" + QByteArray::number(skip + take);
    return cut + ",asetpts=N/SR/TB";
}

} // namespace

QByteArray JoinGraph(const QList<EncoderInput> &inputs, const JoinPlan &plan, qint64 skip, qint64 take)
{
    const qsizetype inputCount = inputs.size();
    QByteArray graph;
    QByteArray joined;
    const QByteArray format = "aresample=" + QByteArray::number(plan.rate)
        + ",aformat=sample_fmts=fltp:channel_layouts=" + plan.layout.toLatin1();
    for (qsizetype i = 0; i < inputCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray trim =
            inputs[i].keep > 0 ? "atrim=end_sample=" + QByteArray::number(inputs[i].keep) + "," : QByteArray();
        graph += "[" + n + ":" + QByteArray::number(inputs[i].stream) + "]" + trim + format + "[a" + n + "];\n";
        joined += "[a" + n + "]";
    }
    graph += joined + "concat=n=" + QByteArray::number(inputCount) + ":v=0:a=1";
    if (skip == 0 && take < 0)
        return graph + "[out]\n";
    return graph + "," + CutFilter(skip, take) + "[out]\n";
}

QStringList JoinArguments(const EncoderJob &command)
{
    const JoinPlan &plan = command.plan;
    QStringList arguments = ToolArguments();
    // How far the encoder got, read at each poll.
    arguments << QStringLiteral("-progress") << FileUrl(command.progressFile);
    // A frame it cannot decode ends the run: the join fails rather than
    // leave a gap.
    if (!plan.copies())
        arguments << QStringLiteral("-xerror");
    if (plan.method != JoinMethod::DecoderPerInput) {
        // Inputs are local files, each read as the format its check found:
        // no input can make the encoder open another path.
        arguments << QStringLiteral("-protocol_whitelist") << QStringLiteral("file") << QStringLiteral("-f")
                  << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0") << QStringLiteral("-i")
                  << command.joinFile;
        if (command.mp4)
            arguments << Mp4InputArguments(*command.mp4);
        else
            arguments << QStringLiteral("-map") << kFirstAudio;
        if (command.skip > 0 || command.take >= 0)
            arguments << QStringLiteral("-af") << QString::fromLatin1(CutFilter(command.skip, command.take));
    } else {
        for (const EncoderInput &input : command.inputs)
            arguments << ToolInput(input.format, input.path);
        arguments << QStringLiteral("-filter_complex_script") << command.joinFile << QStringLiteral("-map")
                  << QStringLiteral("[out]");
    }
    arguments << QStringLiteral("-c:a") << (plan.copies() ? QStringLiteral("copy") : command.encoderName);
    if (plan.bitRate > 0 && !plan.copies())
        arguments << QStringLiteral("-b:a") << QString::number(plan.bitRate);
    if (command.mp4)
        arguments << Mp4OutputArguments(*command.mp4, command.format, kFirstAudio, 1, ForTool(command.output),
                                        plan.rate);
    else
        arguments << QStringLiteral("-f") << QStringLiteral("adts") << OutputFile(ForTool(command.output));
    return arguments;
}

QStringList SilenceDetectArguments(const QList<EncoderInput> &inputs, double noiseDb, double minSeconds)
{
    QStringList arguments = ToolArguments(ToolMessages::Info);
    QString graph;
    QString joined;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const EncoderInput &input = inputs[i];
        arguments << ToolInput(input.format, input.path);
        const QString stream = QStringLiteral("[%1:%2]").arg(i).arg(input.stream);
        if (input.keep > 0) {
            graph += QStringLiteral("%1atrim=end_sample=%2[a%3];").arg(stream).arg(input.keep).arg(i);
            joined += QStringLiteral("[a%1]").arg(i);
        } else {
            joined += stream;
        }
    }
    // The concat filter brings the inputs to one rate and layout itself;
    // the stream's time is then its samples counted from the first.
    if (inputs.size() > 1)
        joined += QStringLiteral("concat=n=%1:v=0:a=1,").arg(inputs.size());
    graph += joined
        + QStringLiteral("asetpts=N/SR/TB,silencedetect=noise=%1dB:duration=%2[out]")
              .arg(QString::number(noiseDb), QString::number(minSeconds));
    return arguments
        + QStringList{QStringLiteral("-filter_complex"),
                      graph,
                      QStringLiteral("-map"),
                      QStringLiteral("[out]"),
                      QStringLiteral("-c:a"),
                      QStringLiteral("pcm_s16le"),
                      QStringLiteral("-f"),
                      QStringLiteral("null"),
                      QStringLiteral("-")};
}

QStringList RewriteAsAdtsArguments(const QList<AdtsRewrite> &rewrites)
{
    QStringList arguments = ToolArguments();
    for (const AdtsRewrite &rewrite : rewrites)
        arguments << ToolInput(rewrite.format.section(QLatin1Char(','), 0, 0), rewrite.input);
    for (qsizetype i = 0; i < rewrites.size(); ++i)
        arguments << QStringLiteral("-map") << QStringLiteral("%1:%2").arg(i).arg(rewrites[i].stream)
                  << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-f") << QStringLiteral("adts")
                  << FileUrl(rewrites[i].adts);
    return arguments;
}

QStringList Mp4InputArguments(const Mp4Extras &extras)
{
    QStringList arguments = ToolInput(QStringLiteral("ffmetadata"), extras.metadataFile);
    if (extras.coverStream >= 0)
        arguments << ToolInput(extras.coverFormat, extras.coverPath);
    return arguments;
}

QStringList Mp4OutputArguments(const Mp4Extras &extras, OutputFormat format, const QString &audioMap,
                               int firstExtraInput, const QString &file, int frameRate)
{
    const OutputFormatInfo &info = FormatInfo(format);
    const QString metadataInput = QString::number(firstExtraInput);
    QStringList arguments{QStringLiteral("-map"), audioMap};
    if (extras.coverStream >= 0)
        arguments << QStringLiteral("-map") << QStringLiteral("%1:%2").arg(firstExtraInput + 1).arg(extras.coverStream)
                  << QStringLiteral("-disposition:v:0") << QStringLiteral("attached_pic");
    arguments << QStringLiteral("-map_metadata") << metadataInput << QStringLiteral("-map_chapters")
              << (info.chapters ? metadataInput : QStringLiteral("-1")) << QStringLiteral("-c")
              << QStringLiteral("copy")
              // The index first, so players can start before the end is read.
              << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-f")
              << QString(info.muxer);
    if (!info.brand.isEmpty())
        arguments << QStringLiteral("-brand") << QString(info.brand);
    if (frameRate > 0) {
        // The first input's priming and the last one's padding are cut by
        // the output's edit list: the first frame starts before 0 and the
        // last one is shorter, in a movie time scale fine enough to say so.
        const QString duration = extras.padding > 0
            ? QStringLiteral("if(eq(N\\,%1)\\,%2\\,1024)").arg(extras.frames - 1).arg(1024 - extras.padding)
            : QStringLiteral("1024");
        arguments << QStringLiteral("-bsf:a")
                  << QStringLiteral("setts=ts=N*1024-%1:duration=%2:time_base=1/%3")
                         .arg(extras.priming)
                         .arg(duration)
                         .arg(frameRate)
                  << QStringLiteral("-movie_timescale") << QString::number(frameRate);
    }
    arguments << OutputFile(file);
    return arguments;
}

QStringList WrapInMp4Arguments(const QString &stream, const Mp4Extras &extras, OutputFormat format, const QString &file,
                               int frameRate)
{
    // With more than one input the tool reads each on a thread of its own
    // and hands the packets over through a queue: a long one takes the
    // stream's small frames in fewer, larger batches.
    return ToolArguments() + QStringList{QStringLiteral("-thread_queue_size"), QStringLiteral("8192")}
    + ToolInput(QStringLiteral("aac"), stream) + Mp4InputArguments(extras)
        + Mp4OutputArguments(extras, format, kFirstAudio, 1, file, frameRate);
}
