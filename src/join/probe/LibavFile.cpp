#include "LibavFile.h"

#include "base/FileSystemName.h"
#include "StreamForm.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

// Every demuxer that reads the one file it is given. Left out are those that
// open other paths by what the file says (lists, playlists, manifests,
// scripts, session descriptions) and those that read no file of their own
// (image sequences by pattern, devices).
const std::string &SingleFileFormats()
{
    static const std::string list = [] {
        static const std::set<std::string> refused{"concat",   "hls",         "dash",  "imf",
                                                   "image2",   "sdp",         "rtp",   "rtsp",
                                                   "avisynth", "vapoursynth", "lavfi", "webm_dash_manifest"};
        std::string names;
        void *opaque = nullptr;
        while (const AVInputFormat *format = av_demuxer_iterate(&opaque)) {
            if ((format->flags & AVFMT_NOFILE) || refused.count(format->name))
                continue;
            if (!names.empty())
                names += ',';
            names += format->name;
        }
        return names;
    }();
    return list;
}

int OpenAs(FormatContext &format, const QString &path, const AVInputFormat *as)
{
    AVDictionary *options = nullptr;
    // Local files only, read as themselves: an input must not make us open
    // any other path.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", SingleFileFormats().c_str(), 0);
    // The stream's parameters show in its first frames; the length comes
    // from reading every packet below, so the search need not read further
    // (by default it reads up to five seconds, that is all of a short file).
    av_dict_set(&options, "analyzeduration", "500000", 0);
    const QByteArray url = "file:" + FileSystemName(path);
    const int err = avformat_open_input(&format.ctx, url.constData(), as, &options);
    av_dict_free(&options);
    return err;
}

} // namespace

QString ErrorText(int err)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buffer, sizeof buffer);
    return QString::fromLocal8Bit(buffer);
}

QString ReadProblem(int err, const char *what)
{
    if (err == AVERROR(ENOMEM))
        return QStringLiteral("there is not enough memory to read it");
    return QStringLiteral("%1 (%2)").arg(QLatin1String(what), ErrorText(err));
}

void Quiet()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

int OpenFile(FormatContext &format, const QString &path, bool *named)
{
    int err = OpenAs(format, path, nullptr);
    // With a frame or two the ADTS probe barely scores, and another format
    // may win by a guess libav itself doubts (MPEG-TS, say, from a stray
    // sync byte), whose reader then finds nothing in the file.
    const bool guessed = err >= 0 && format.ctx->probe_score <= AVPROBE_SCORE_RETRY
        && std::strcmp(format.ctx->iformat->name, "aac") != 0;
    if ((err == AVERROR_INVALIDDATA || guessed) && StartsWithAdts(path)) {
        avformat_close_input(&format.ctx);
        err = OpenAs(format, path, av_find_input_format("aac"));
        if (named)
            *named = err >= 0;
    }
    return err;
}
