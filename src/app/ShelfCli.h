#pragma once

#include "join/ShelfRun.h"

#include <QString>

class QTextStream;

// marrowtune --books DIR: one output per book below DIR (see FindBooks and
// ShelfRun), a report line per book on err, the outputs made on out. Returns
// the exit status: 0 when every book is made or was made before, 1 when one
// failed or nothing was found, 128 + N when signal N stopped the run.
int RunShelf(const QString &root, const ShelfOptions &options, QTextStream &out, QTextStream &err, bool progressLine);
