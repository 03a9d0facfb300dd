/*
 * Keeps every output format as one row of a static table and finds rows by format or by
 * command-line word. It also joins word lists into prose with a chosen last conjunction.
 */
#include "base/OutputFormats.h"

#include <QStringList>

namespace {

QString Listed(const QStringList &items, const QString &last)
{
    // No items give "", and one item gives itself with no conjunction.
    if (items.size() < 2)
        return items.join(QString());
    // For "aac", "m4a" and "m4b" with " or ", this gives "aac, m4a or m4b". Two items get no
    // comma: "aac or m4b".
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + last + items.last();
}

} // namespace

const QList<OutputFormatInfo> &OutputFormats()
{
    // One row per format, the first the default. Columns: format, word,
    // extension, menu text, menu name, help, summary, mp4, chapters, muxer,
    // brand.
    static const QList<OutputFormatInfo> formats{
        {OutputFormat::Aac, QLatin1String("aac"), QLatin1String("aac"), QLatin1String("&AAC"),
         QLatin1String("FormatAacAction"), QLatin1String("ADTS, the default"), QLatin1String("An AAC file"), false,
         false, QLatin1String(), QLatin1String()},
        {OutputFormat::M4a, QLatin1String("m4a"), QLatin1String("m4a"), QLatin1String("AAC in &MP4"),
         QLatin1String("FormatM4aAction"), QLatin1String("AAC in MP4"), QLatin1String("An M4A file"), true, false,
         QLatin1String("ipod"), QLatin1String()},
        {OutputFormat::M4b, QLatin1String("m4b"), QLatin1String("m4b"), QLatin1String("Audio&book with chapters"),
         QLatin1String("FormatM4bAction"),
         QLatin1String("an audiobook: MP4 with chapters, the files' own or one per file"),
         QLatin1String("An M4B audiobook"), true, true, QLatin1String("ipod"), QLatin1String("M4B ")},
    };
    return formats;
}

const OutputFormatInfo &FormatInfo(OutputFormat format)
{
    for (const OutputFormatInfo &info : OutputFormats()) {
        if (info.format == format)
            return info;
    }
    // A format with no row falls back to the first row, the default, so a reference is always
    // returned.
    return OutputFormats().front();
}

std::optional<OutputFormat> FormatFromWord(QStringView word)
{
    for (const OutputFormatInfo &info : OutputFormats()) {
        // The match is exact and case-sensitive, so "AAC" finds nothing.
        if (word == info.word)
            return info.format;
    }
    return std::nullopt;
}

QString ListedOr(const QStringList &items)
{
    return Listed(items, QStringLiteral(" or "));
}

QString ListedAnd(const QStringList &items)
{
    return Listed(items, QStringLiteral(" and "));
}
