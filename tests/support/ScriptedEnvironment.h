#pragma once

#include "base/Environment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The environment for tests: the application folder, the desktop and the
// encoder's source are what the test sets, and everything the program asks
// the desktop to open is recorded instead of opened.
class ScriptedEnvironment : public Environment
{
public:
    ScriptedEnvironment();

    QString applicationFolder() const override { return appFolder; }
    bool openFolder(const QUrl &folder) override
    {
        openedFolders << folder;
        return folderOpens;
    }
    bool showInFolder(const QString &file) override
    {
        shownFiles << file;
        return folderOpens;
    }
    void openWebPage(const QUrl &page) override { openedPages << page; }
    QString homePageAddress() const override { return homePage; }
    int homePageDraw() override { return draw; }
    QString probeModuleFolder() const override { return probeFolder; }
    QString encoderSlotRoot() const override { return slotRoot; }
    std::optional<QString> addressWidth() const override { return width; }
    std::optional<double> leastSegmentSeconds() const override { return leastSegment; }

    // The build tree by default: it holds the sample clips and the skin.
    QString appFolder;
    bool folderOpens = true;
    QList<QUrl> openedFolders;
    QStringList shownFiles;
    QList<QUrl> openedPages;
    QString homePage;
    int draw = 1; // never 7: no home page unless a test asks for it
    QString probeFolder;
    QString slotRoot = QStringLiteral(":/encoder");
    std::optional<QString> width;
    // Segments of a few seconds let a short join run encoders at once.
    std::optional<double> leastSegment;
};
