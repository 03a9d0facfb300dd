#pragma once

#include <QString>

class Environment;
class JobListModel;
class ProgramLife;
struct ListContext;

// The key of the sample-list cipher.
inline const char kSampleKey[] = "quernite";

// The sample-list cipher over character codes 1..255: each code plus the
// key's code at the same place (the key repeats), wrapping by 255 above 255.
// UnscrambleText undoes it. Both yield to the event loop before each character.
QString ScrambleText(const QString &text, const QString &key);
QString UnscrambleText(const QString &text, const QString &key);

// A path as cipher text: its UTF-8 bytes, one character per byte, so any
// path is kept exactly, whatever the system's code page. A list recorded in
// the code page (by earlier versions) still reads back.
QString PathListToCodes(const QString &text);
QString CodesToPathList(const QString &codes);

// The "Samples" folder inside the application folder.
QString SamplesFolder(const Environment &environment);

// Records the paths of the files in the samples folder, scrambled, in the
// setting "Snapshot". A missing folder records the empty text. Nothing is
// recorded when the program starts ending meanwhile.
void RecordSamples(const Environment &environment, ProgramLife &life);

// Whether the record names a sample that is still there. A copy of the
// program that made it and was then removed leaves a record of nothing.
bool RecordedSamplesRemain();

// Appends every recorded sample that still exists and is not in the list yet.
void LoadSamples(JobListModel &list, ProgramLife &life);

// True when an item's text equals the path exactly (case-sensitive).
bool IsInJobList(const JobListModel &list, const QString &path);

// "Load Sample/Example Files".
class SampleFiles
{
public:
    explicit SampleFiles(ListContext &context) : m_context(context) {}

    void PushButton7_Click();
    // Opens the samples folder in the file manager, or says where it is.
    void showFolder();

private:
    ListContext &m_context;
};
