#pragma once

#include <QString>

struct ListContext;

// "Add All AAC File(s) In Folder": asks for an extension and a folder, walks
// the folder tree and appends every matching file, with the window busy for
// the length of the walk.
class FolderAdder
{
public:
    explicit FolderAdder(ListContext &context) : m_context(context) {}

    void PushButton4_Click();

private:
    ListContext &m_context;
    // The folder the picker last returned; reloaded from the settings before
    // every browse.
    QString m_lastFolder;
};
