#pragma once

#include <QString>

class Form1;

// "Add All AAC File(s) In Folder": asks for an extension and a folder, walks
// the folder tree and appends every matching file, with the window busy for
// the length of the walk.
class FolderAdder
{
public:
    explicit FolderAdder(Form1 &form) : m_form(form) {}

    void PushButton4_Click();

private:
    Form1 &m_form;
    // The folder the picker last returned; reloaded from the settings before
    // every browse.
    QString m_lastFolder;
};
