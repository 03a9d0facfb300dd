#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class Dialogs;
class Form1;
class JobListModel;

// The key of the sample-list cipher.
inline const char kSampleKey[] = "quernite";

// The sample-list cipher over character codes 1..255: each code plus the
// key's code at the same place (the key repeats), wrapping by 255 above 255.
// UnscrambleText undoes it. Both yield to the event loop before each character.
QString ScrambleText(const QString &text, const QString &key);
QString UnscrambleText(const QString &text, const QString &key);

// A path as cipher text: the bytes of its file-system encoding, one
// character per byte, so any path the file system holds is kept exactly.
QString PathListToCodes(const QString &text);
QString CodesToPathList(const QString &codes);

// The "Samples" folder inside the application folder.
QString SamplesFolder();

// Records the paths of the files in the samples folder, scrambled, in the
// setting "Snapshot". A missing folder records the empty text.
void RecordSamples();

// Appends every recorded sample that still exists and is not in the list yet.
void LoadSamples(JobListModel &list);

// True when an item's text equals the path exactly (case-sensitive).
bool IsInJobList(const JobListModel &list, const QString &path);

// "Load Sample/Example Files".
class SampleFiles
{
public:
    explicit SampleFiles(Form1 &form) : m_form(form) {}

    void PushButton7_Click();

    // Opens a folder in the desktop's file manager; tests replace it.
    using FolderOpener = std::function<void(const QUrl &)>;
    static void SetFolderOpener(FolderOpener opener); // empty restores the desktop's

private:
    Form1 &m_form;
};
