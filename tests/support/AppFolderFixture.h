#pragma once

#include "base/ProgramLife.h"
#include "support/ScriptedEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// A throw-away application folder, the place for "Samples", "x/o.cjs" and
// "HAND-M.CUR", with an environment that names it.
class AppFolderFixture
{
public:
    AppFolderFixture() { environment.appFolder = m_dir.path(); }
    AppFolderFixture(const AppFolderFixture &) = delete;
    AppFolderFixture &operator=(const AppFolderFixture &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

    // Writes a file below the folder (creating its folders); returns its path.
    QString write(const QString &relative, const QByteArray &bytes = QByteArray()) const
    {
        const QString file = filePath(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return file;
    }

    // Adds a file to the "Samples" folder; returns its full path as the
    // program shows it (in the system's form).
    QString addSample(const QString &name) const
    {
        return QDir::toNativeSeparators(write(QStringLiteral("Samples/") + name, "sample"));
    }

    ScriptedEnvironment environment;
    ProgramLife life;

private:
    QTemporaryDir m_dir;
};
