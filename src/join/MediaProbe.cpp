#include "join/MediaProbe.h"

#include "base/FileHelpers.h"
#include "marrowtune_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <mutex>
#include <system_error>

namespace {

using MeasureFunction = void (*)(const QString *, int, const std::atomic<bool> *, AudioLength *);
using InspectFunction = void (*)(const QString *, const QString *, MediaFacts *);
using PictureFunction = void (*)(const QByteArray *, int, PictureFacts *);

// The module's functions, all of them or none; with none, why.
struct ModuleFunctions
{
    MeasureFunction measure = nullptr;
    InspectFunction inspect = nullptr;
    PictureFunction picture = nullptr;
    QString problem;
};

AudioLength Failed(const QString &problem)
{
    AudioLength r;
    r.problem = problem;
    return r;
}

// The module is looked for beside the executable (build tree, portable copy)
// and in the installed library folder; the first that loads is kept. Loaded
// once, by whichever thread asks first; a load that failed (for lack of
// memory, say) is tried again by the next call.
ModuleFunctions LoadModule(const QString &moduleFolder)
{
    static std::mutex mutex;
    static ModuleFunctions loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    if (loaded.measure)
        return loaded;
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList folders{exeDir, QDir::cleanPath(exeDir + QStringLiteral("/" MARROWTUNE_PROBE_RELDIR))};
    if (!moduleFolder.isEmpty())
        folders.prepend(moduleFolder);
    // A module that is there but does not load says why; its absence
    // elsewhere says nothing more.
    QString failure;
    for (const QString &folder : std::as_const(folders)) {
        QLibrary library(QDir(folder).filePath(QStringLiteral("marrowtune-probe")));
        if (!library.load()) {
            const QStringList present = QDir(folder).entryList({QStringLiteral("marrowtune-probe.*")}, QDir::Files);
            if (failure.isEmpty() && std::any_of(present.cbegin(), present.cend(), QLibrary::isLibrary))
                failure = library.errorString();
            continue;
        }
        ModuleFunctions functions;
        functions.measure = reinterpret_cast<MeasureFunction>(library.resolve("marrowtune_measure_audio"));
        functions.inspect = reinterpret_cast<InspectFunction>(library.resolve("marrowtune_inspect_media"));
        functions.picture = reinterpret_cast<PictureFunction>(library.resolve("marrowtune_inspect_picture"));
        if (functions.measure && functions.inspect && functions.picture) {
            loaded = functions;
            return loaded;
        }
        if (failure.isEmpty())
            failure = library.errorString();
    }
    ModuleFunctions missing;
    missing.problem = failure.isEmpty()
        ? QStringLiteral("the audio checker (marrowtune-probe) is not installed: it is "
                         "neither in %1 nor in %2")
              .arg(QDir::toNativeSeparators(folders.at(folders.size() - 2)), QDir::toNativeSeparators(folders.last()))
        : QStringLiteral("the audio checker cannot be loaded (%1)").arg(failure);
    return missing;
}

} // namespace

QString LoadAudioChecker(const QString &moduleFolder)
{
    return LoadModule(moduleFolder).problem;
}

std::future<void> PreloadAudioChecker(const QString &moduleFolder)
{
    try {
        return std::async(std::launch::async, [moduleFolder] { LoadAudioChecker(moduleFolder); });
    } catch (const std::system_error &) {
        return {};
    }
}

AudioLength MeasureAudio(const QString &path, MeasureMode mode, const QString &moduleFolder,
                         const std::atomic<bool> *stop)
{
    // Only regular files: a pipe or a device would block the reader.
    if (!IsExistingFile(path)) {
        if (FileExistsByDate(path))
            return Failed(QStringLiteral("it is not a regular file"));
        // Bytes that are not UTF-8 came in as replacement characters: that
        // name cannot be given back to the system.
        if (path.contains(QChar::ReplacementCharacter))
            return Failed(QStringLiteral("its name is not valid UTF-8, so it cannot be opened"));
        return Failed(QStringLiteral("the file does not exist"));
    }
    if (QFileInfo(path).size() == 0)
        return Failed(QStringLiteral("the file is empty"));

    const ModuleFunctions module = LoadModule(moduleFolder);
    if (!module.measure)
        return Failed(module.problem);
    AudioLength result;
    module.measure(&path, static_cast<int>(mode), stop, &result);
    return result;
}

MediaFacts InspectMedia(const QString &path, const QString &reference, const QString &moduleFolder)
{
    MediaFacts result;
    if (!IsExistingFile(path)) {
        result.problem = QStringLiteral("it is not a regular file");
        return result;
    }
    const ModuleFunctions module = LoadModule(moduleFolder);
    if (module.inspect)
        module.inspect(&path, &reference, &result);
    else
        result.problem = module.problem;
    return result;
}

PictureFacts InspectPicture(const QByteArray &bytes, int maxSide, const QString &moduleFolder)
{
    PictureFacts result;
    const ModuleFunctions module = LoadModule(moduleFolder);
    if (module.picture)
        module.picture(&bytes, maxSide, &result);
    else
        result.problem = module.problem;
    return result;
}
