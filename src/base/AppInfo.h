#pragma once

#include <QString>
#include <QStringList>

// The product name: window caption, settings section, source of the title.
inline const char kProductName[] = "Marrowtune";

// Shortens a name by whole words (cutting before its last blank) until it is
// at most maxLength characters long.
QString ShortenTitle(QString name, int maxLength = 40);

// The application title that untitled message boxes and prompts carry.
QString ApplicationTitle();
void SetApplicationTitle(); // from the product name
void SetApplicationTitleFrom(const QString &name);

// The progress bar's caption while nothing runs.
inline const char kIdleProgressCaption[] = "Progress Bar";

// The files a join writes into its output folder: joined.aac, joined.m4a or
// joined.m4b, and while it runs a hidden temporary one beside it
// (".joined.m4a.XXXXXX"). Folder walks leave them out, so that a folder
// joined again does not take in an earlier result. An M4A or M4B output
// named after its book's title is known by the mark in its tags instead
// (OwnOutputMark).
QString JoinOutputName(const QString &extension);
bool IsJoinOutputName(const QString &name);

// The mark every M4A and M4B output carries as its encoder tag: the
// program's name and version ("Marrowtune 1.0").
QString OwnOutputMark();
// True for an encoder tag that names this program, of any version.
bool IsOwnOutputMark(const QString &encoderTag);

// The audio the join takes, by the file name's extension (lower case, no
// dot): the AAC files it copies without re-encoding, and the other audio it
// re-encodes. The file dialog's filters and the folder walks use these.
const QStringList &AacExtensions();
const QStringList &OtherAudioExtensions();
// True when name ends with one of those extensions, in any letter case.
bool IsAudioFileName(const QString &name);
