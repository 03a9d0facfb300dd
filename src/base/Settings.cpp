#include "base/Settings.h"

#include "base/AppError.h"
#include "base/OutputFormats.h"

#include <QDir>
#include <QSettings>

namespace {

QString keyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

QString ReadSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue)
{
    const std::unique_ptr<QSettings> store = OpenSettingsStore(appName, false);
    const QString path = keyPath(section, key);
    if (!store->contains(path))
        return defaultValue;
    return store->value(path).toString();
}

void WriteSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    const std::unique_ptr<QSettings> store = OpenSettingsStore(appName, true);
    store->setValue(keyPath(section, key), value);
    store->sync();
    if (store->status() != QSettings::NoError)
        throw AppError(QStringLiteral("Cannot write the setting \"%1\" to %2")
                           .arg(key, QDir::toNativeSeparators(SettingsStorePath(appName))),
                       AppError::PermissionDenied);
}

QString ReadSetting(const QString &key, const QString &defaultValue)
{
    return ReadSetting(QString::fromLatin1(kSettingsApp), QString::fromLatin1(kSettingsSection), key, defaultValue);
}

void WriteSetting(const QString &key, const QString &value)
{
    WriteSetting(QString::fromLatin1(kSettingsApp), QString::fromLatin1(kSettingsSection), key, value);
}

namespace Setting {

namespace {
const QString kText1 = QStringLiteral("Text1");
const QString kExtension = QStringLiteral("Extension");
const QString kLastFolder = QStringLiteral("LastFolder");
const QString kLastFolderDot = QStringLiteral("LastFolderDot");
const QString kSnapshot = QStringLiteral("Snapshot");
const QString kOutputFormat = QStringLiteral("OutputFormat");
const QString kReencode = QStringLiteral("Reencode");
const QString kJobs = QStringLiteral("Jobs");
const QString kAddFolder = QStringLiteral("AddFolder");
const QString kAddFilter = QStringLiteral("AddFilter");
const QString kWindowSize = QStringLiteral("WindowSize");
} // namespace

QString outputFormat()
{
    const QString format = ReadSetting(kOutputFormat, QString());
    return FormatFromWord(format) ? format : DefaultFormatWord();
}

void setOutputFormat(const QString &format)
{
    WriteSetting(kOutputFormat, format);
}

bool reencode()
{
    return ReadSetting(kReencode, QString()) == BoolText(true);
}

void setReencode(bool reencode)
{
    WriteSetting(kReencode, BoolText(reencode));
}

int jobs()
{
    bool ok = false;
    const int jobs = ReadSetting(kJobs, QString()).trimmed().toInt(&ok);
    return ok && jobs > 0 ? jobs : 0;
}

void setJobs(int jobs)
{
    WriteSetting(kJobs, jobs > 0 ? QString::number(jobs) : QString());
}

QString outputFolder(const QString &fallback)
{
    return ReadSetting(kText1, fallback);
}

void setOutputFolder(const QString &text)
{
    WriteSetting(kText1, text);
}

QString extension()
{
    return ReadSetting(kExtension, QStringLiteral("aac"));
}

void setExtension(const QString &extension)
{
    WriteSetting(kExtension, extension);
}

QString lastFolder()
{
    return ReadSetting(kLastFolder, QString());
}

void setLastFolder(const QString &folder)
{
    WriteSetting(kLastFolder, folder);
}

QString lastOutputPick()
{
    return ReadSetting(kLastFolderDot, QString());
}

void setLastOutputPick(const QString &folder)
{
    WriteSetting(kLastFolderDot, folder);
}

QString snapshot(const QString &fallback)
{
    return ReadSetting(kSnapshot, fallback);
}

void setSnapshot(const QString &scrambled)
{
    WriteSetting(kSnapshot, scrambled);
}

QString addFolder()
{
    return ReadSetting(kAddFolder, QString());
}

void setAddFolder(const QString &folder)
{
    WriteSetting(kAddFolder, folder);
}

QString addFilter()
{
    return ReadSetting(kAddFilter, QString());
}

void setAddFilter(const QString &filter)
{
    WriteSetting(kAddFilter, filter);
}

QSize windowSize()
{
    const QStringList parts = ReadSetting(kWindowSize, QString()).split(QLatin1Char('x'));
    bool wide = false;
    bool high = false;
    const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&wide), parts[1].toInt(&high)) : QSize();
    return wide && high && size.width() > 0 && size.height() > 0 ? size : QSize();
}

void setWindowSize(const QSize &size)
{
    WriteSetting(kWindowSize, QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
}

} // namespace Setting
