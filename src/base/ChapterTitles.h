#pragma once

#include "base/ChapterList.h"

#include <QList>
#include <QString>
#include <QStringList>

// Chapters merged by their titles: a chapter that a CD or a download split
// into parts ("Chapter 3 (1/4)", "Chapter 3 (2/4)", ...) becomes one.

// A title without its part number, when it ends in one: in brackets
// ("Chapter 3 (2/4)", "Chapter 3 [2]", "Chapter 3 (Part 2)"), after a slash
// ("Chapter 3 / 2") or after a dash ("Chapter 3 - Part 2", "Chapter 3 - 2").
// A number that only ends the title ("Chapter 2", "Part 2") is the
// chapter's own, not a part's: the title is then kept whole.
QString TitleWithoutPart(const QString &title);

// A run of neighbouring chapters that share a title.
struct TitleGroup
{
    qsizetype first = 0; // the index of its first chapter
    qsizetype count = 1;
    QString title; // the title they share, without part numbers

    bool operator==(const TitleGroup &other) const
    {
        return first == other.first && count == other.count && title == other.title;
    }
};

// The chapters' titles, in order, grouped: neighbours whose titles are the
// same, or the same but for their part numbers, make one group. Titles
// alike but apart (A, B, A) are not merged.
QList<TitleGroup> GroupByTitle(const QStringList &titles);

// The chapters merged as GroupByTitle groups their titles: each group one
// chapter, at its first chapter's start, with the shared title.
QList<Chapter> MergeByTitle(const QList<Chapter> &chapters);
