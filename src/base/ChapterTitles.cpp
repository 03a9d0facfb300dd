#include "base/ChapterTitles.h"

#include <QRegularExpression>

namespace {

// The ways a title ends in a part number, each matched at its end: the
// number may follow "Part" or "Pt.", and may be "n/m" or "n of m".
const QList<QRegularExpression> &PartEndings()
{
    static const QString part = QStringLiteral("(?:(?:part|pt\\.?)\\s*)?\\d+(?:\\s*(?:/|of)\\s*\\d+)?");
    static const QList<QRegularExpression> endings{
        // "Chapter 3 (2/4)", "Chapter 3 [2]", "Chapter 3 (Part 2)"
        QRegularExpression(QStringLiteral("\\s*[(\\[]\\s*%1\\s*[)\\]]$").arg(part),
                           QRegularExpression::CaseInsensitiveOption),
        // "Chapter 3 / 2"
        QRegularExpression(QStringLiteral("\\s*/\\s*%1$").arg(part), QRegularExpression::CaseInsensitiveOption),
        // "Chapter 3 - Part 2", "Chapter 3 - 2": a dash with a blank before
        // it, as "Chapter 3-2" may number a chapter of its own.
        QRegularExpression(QStringLiteral("\\s+[-\u2013\u2014]\\s*%1$").arg(part),
                           QRegularExpression::CaseInsensitiveOption),
        // "Chapter 3, Part 2", "Chapter 3: Part 2": only with the word.
        QRegularExpression(QStringLiteral("\\s*[,:;]\\s*(?:part|pt\\.?)\\s*\\d+(?:\\s*(?:/|of)\\s*\\d+)?$"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    return endings;
}

} // namespace

QString TitleWithoutPart(const QString &title)
{
    const QString simple = title.simplified();
    for (const QRegularExpression &ending : PartEndings()) {
        const QRegularExpressionMatch match = ending.match(simple);
        // A title that is nothing but a part number keeps it.
        if (match.hasMatch() && match.capturedStart() > 0)
            return simple.left(match.capturedStart());
    }
    return simple;
}

QList<TitleGroup> GroupByTitle(const QStringList &titles)
{
    QList<TitleGroup> groups;
    QString base;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QString own = TitleWithoutPart(titles[i]);
        if (!groups.isEmpty() && own == base) {
            TitleGroup &group = groups.last();
            ++group.count;
            group.title = base;
        } else {
            // A chapter alone keeps its title as it is, part number and all.
            groups.append({i, 1, titles[i]});
            base = own;
        }
    }
    return groups;
}

QList<Chapter> MergeByTitle(const QList<Chapter> &chapters)
{
    QStringList titles;
    for (const Chapter &chapter : chapters)
        titles << chapter.title;
    QList<Chapter> merged;
    for (const TitleGroup &group : GroupByTitle(titles))
        merged.append({chapters[group.first].startMs, group.title});
    return merged;
}
