#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The program's outside effects apart from dialogs: where its data lives,
// what the desktop opens, where the join's tools come from. One object is
// handed down from main; tests hand down a scripted one.
class Environment
{
public:
    virtual ~Environment() = default;

    // The application folder, without a trailing separator: where the
    // program finds "Samples", "x/o.cjs", "HAND-M.CUR" and "drag.ico".
    virtual QString applicationFolder() const;
    // Opens a folder in the desktop's file manager; false when nothing
    // could be asked to open it. Without a desktop: false.
    virtual bool openFolder(const QUrl &folder);
    // Shows a file in the desktop's file manager, selected where the file
    // manager can do that, otherwise its folder; false when nothing could be
    // asked to. Here: opens the file's folder.
    virtual bool showInFolder(const QString &file);
    // Opens a page in the desktop's browser. Without a desktop: nothing.
    virtual void openWebPage(const QUrl &page);

    // The maker's home page (a build setting; empty opens nothing) and the
    // start-up draw, 1 to 100, that opens it on a 7.
    virtual QString homePageAddress() const;
    virtual int homePageDraw();

    // A folder to look in first for the audio checker module ("": only the
    // executable's and the installed library folder).
    virtual QString probeModuleFolder() const;
    // Where the carried encoder builds are: one folder per address width.
    virtual QString encoderSlotRoot() const;
    // The address width to pick the build with; nothing: ask the system.
    virtual std::optional<QString> addressWidth() const;
    // The shortest segment, in seconds, that a long re-encoding is cut into
    // for encoders at once; nothing: the join's own. Tests cut short joins.
    virtual std::optional<double> leastSegmentSeconds() const;

    // folder + separator + relativePath inside the application folder.
    QString applicationFile(const QString &relativePath) const;
};
