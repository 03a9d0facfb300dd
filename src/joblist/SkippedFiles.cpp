#include "joblist/SkippedFiles.h"

#include "joblist/ListContext.h"

namespace {

SkippedFiles::Named *NamedFor(SkippedFiles &skipped, int SkippedFiles::*reason)
{
    if (reason == &SkippedFiles::hidden)
        return &skipped.hiddenNamed;
    if (reason == &SkippedFiles::tilde)
        return &skipped.tildeNamed;
    if (reason == &SkippedFiles::outputs)
        return &skipped.outputNamed;
    if (reason == &SkippedFiles::pictures || reason == &SkippedFiles::documents || reason == &SkippedFiles::playlists
        || reason == &SkippedFiles::otherNotAudio)
        return &skipped.notAudioNamed;
    return nullptr;
}

QString Counted(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// The names, and how many files of count they leave unnamed.
QString NameList(const QStringList &names, int count, int named)
{
    QString text = names.join(QStringLiteral(", "));
    if (count > named)
        text += QStringLiteral(" and %1 more").arg(count - named);
    return text;
}

// A reason's text followed by its names, when it has any.
QString WithNames(const QString &reason, const SkippedFiles::Named &named, int count)
{
    if (named.names.isEmpty())
        return reason;
    return reason + QStringLiteral(": ") + NameList(named.names, count, named.filesOf(named.names.size()));
}

} // namespace

int SkippedFiles::Named::filesOf(qsizetype count) const
{
    int sum = 0;
    for (qsizetype i = 0; i < count && i < files.size(); ++i)
        sum += files[i];
    return sum;
}

void SkippedFiles::add(int SkippedFiles::*reason, const QString &name)
{
    ++(this->*reason);
    this->name(reason, name, 1);
}

void SkippedFiles::name(int SkippedFiles::*reason, const QString &name, int files)
{
    Named *named = NamedFor(*this, reason);
    if (!named || files <= 0 || named->names.size() >= kNamed)
        return;
    named->names << name;
    named->files << files;
}

QString SkippedReasons(const SkippedFiles &skipped)
{
    QStringList why;
    if (skipped.hidden)
        why << WithNames(QStringLiteral("%1 hidden (name or folder starting with \".\")").arg(skipped.hidden),
                         skipped.hiddenNamed, skipped.hidden);
    if (skipped.tilde)
        why << WithNames(QStringLiteral("%1 with a name starting with \"~\"").arg(skipped.tilde), skipped.tildeNamed,
                         skipped.tilde);
    if (skipped.unreadable)
        why << QStringLiteral("%1 with a name that is not valid UTF-8 or holds control characters")
                   .arg(skipped.unreadable);
    if (skipped.outputs)
        why << WithNames(
            Counted(skipped.outputs, "earlier joined file of this program", "earlier joined files of this program"),
            skipped.outputNamed, skipped.outputs);
    if (skipped.notAudio()) {
        QStringList kinds;
        if (skipped.pictures)
            kinds << Counted(skipped.pictures, "picture", "pictures");
        if (skipped.documents)
            kinds << Counted(skipped.documents, "document", "documents");
        if (skipped.playlists)
            kinds << Counted(skipped.playlists, "playlist", "playlists");
        if (skipped.otherNotAudio)
            kinds << Counted(skipped.otherNotAudio, "other file", "other files");
        why << WithNames(
            QStringLiteral("%1 not audio (%2)").arg(skipped.notAudio()).arg(kinds.join(QStringLiteral(", "))),
            skipped.notAudioNamed, skipped.notAudio());
    }
    return why.join(QStringLiteral("; "));
}

QString SkippedNote(int added, const SkippedFiles &skipped)
{
    constexpr int kShown = 3;
    // The reasons a user acts on first: an earlier book, then what is no audio.
    QStringList names;
    int named = 0;
    for (const SkippedFiles::Named *group :
         {&skipped.outputNamed, &skipped.notAudioNamed, &skipped.tildeNamed, &skipped.hiddenNamed}) {
        if (names.size() >= kShown)
            break;
        const QStringList taken = group->names.mid(0, kShown - names.size());
        names << taken;
        named += group->filesOf(taken.size());
    }
    QStringList why;
    if (skipped.outputs)
        why << Counted(skipped.outputs, "earlier joined file", "earlier joined files");
    if (skipped.notAudio())
        why << QStringLiteral("%1 not audio").arg(skipped.notAudio());
    if (skipped.tilde)
        why << QStringLiteral("%1 starting with \"~\"").arg(skipped.tilde);
    if (skipped.hidden)
        why << QStringLiteral("%1 hidden").arg(skipped.hidden);
    if (skipped.unreadable)
        why << Counted(skipped.unreadable, "with an unreadable name", "with unreadable names");
    const QString listed = names.isEmpty() ? QString() : QStringLiteral(": ") + NameList(names, skipped.total(), named);
    return QStringLiteral("Added %1; left out %2%3 (%4).")
        .arg(Counted(added, "file", "files"))
        .arg(skipped.total())
        .arg(listed, why.join(QStringLiteral(", ")));
}

void ShowSkipped(const ListContext &context, int added, const SkippedFiles &skipped)
{
    if (skipped.total() == 0 || !context.showNote)
        return;
    context.showNote(
        SkippedNote(added, skipped),
        QStringLiteral("Left out %1 %2: %3")
            .arg(skipped.total())
            .arg(skipped.total() == 1 ? QStringLiteral("file") : QStringLiteral("files"), SkippedReasons(skipped)));
}
