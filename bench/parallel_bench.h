#pragma once

#include <QString>

// The re-encoding on several encoders at once: MP3 chapters to .m4b against
// one bare encoder, with the scaling and the quality of both; four chapters
// of chapterSeconds each.
void ParallelScenario(const QString &root, int rounds, int chapterSeconds = 150);
// The peak memory of a join of 1,000 mixed inputs, with one encoder and
// with encoders at once.
void ManyInputsScenario(const QString &root);
