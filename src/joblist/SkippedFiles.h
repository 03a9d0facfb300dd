#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct ListContext;

// Whether a file a folder walk meets is an earlier output of the program,
// known by the mark in its tags. The layers above the list give it, since
// the list reads no tags; an empty one finds none.
using OwnOutputTest = std::function<bool(const QString &path)>;

// The files below a walked folder that the folder rules leave out, by reason,
// and the first few of them by name.
struct SkippedFiles
{
    int hidden = 0;     // name starting with ".", or in a hidden folder
    int tilde = 0;      // name starting with "~"
    int unreadable = 0; // name not valid UTF-8, or in a folder whose name holds control characters
    // An earlier output of the program: named as one (joined.m4a,
    // .joined.aac.XXXXXX, ...) or, whatever its name, carrying its mark.
    int outputs = 0;
    // Not audio the join takes (IsAudioFileName), by kind.
    int pictures = 0;      // cover.jpg, folder.png, ...
    int documents = 0;     // .nfo, .pdf, .txt, ...
    int playlists = 0;     // .m3u, .cue, ...
    int otherNotAudio = 0; // anything else

    // The first names left out for a reason, and the files they stand for
    // (a folder left out whole is named once, ending with a separator).
    static constexpr int kNamed = 5;
    struct Named
    {
        QStringList names;
        QList<int> files; // for each name

        // The files the first count names stand for.
        int filesOf(qsizetype count) const;
    };
    Named hiddenNamed;
    Named tildeNamed;
    Named outputNamed;
    Named notAudioNamed; // of every kind of not audio
    // Unreadable names are counted only: they cannot be shown as they are.

    // Counts one file left out for reason (one of the counts above), by name.
    void add(int SkippedFiles::*reason, const QString &name);
    // Names files already counted for reason: a folder left out with the
    // files below it.
    void name(int SkippedFiles::*reason, const QString &name, int files);

    int notAudio() const { return pictures + documents + playlists + otherNotAudio; }
    int total() const { return hidden + tilde + unreadable + outputs + notAudio(); }
};

// What skipped holds, reason by reason with the names, for a message: "2
// hidden (name or folder starting with "."): .cover.jpg, .trash/; 3 not
// audio (1 picture, 2 documents): cover.jpg, book.nfo, book.pdf"; beyond
// the names kept, "and 4 more". Empty when nothing was skipped.
QString SkippedReasons(const SkippedFiles &skipped);

// A short note for the window's status line after files were added and
// others left out: "Added 4 files; left out 3: My Book.m4b, cover.jpg,
// book.nfo (1 earlier joined file, 2 not audio)." At most three names, then
// "and N more".
QString SkippedNote(int added, const SkippedFiles &skipped);

// After an addition to the list that left files out, the note and its
// details in the window's status line; nothing when none was left out.
void ShowSkipped(const ListContext &context, int added, const SkippedFiles &skipped);
