#pragma once

#include <QString>
#include <QStringList>

// The picture a book's folder holds for its cover: one named as covers
// usually are, cover, folder or front (.jpg, .jpeg or .png, in any case, in
// that order), else the folder's only such picture. The book's folder is
// its first file's; when the files lie in folders below one they share
// (a book's discs, say), that folder is looked in too, for a named cover
// only: a lone picture higher up may belong to anything. Hidden pictures
// are left out. "" when there is none, or the folder cannot be read.
QString FolderCover(const QStringList &files);
