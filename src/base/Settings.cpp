/*
 * Reads and writes single text settings in a QSettings store opened anew for each call, and maps
 * typed setting keys onto that text. A value lives at section/key; a read tells a missing key from
 * an empty value and gives the caller's default only for the missing one, while a write syncs at
 * once and throws when the store reports an error. Each SettingCodec turns one type into stored
 * text and back; stored text that does not decode also gives the fallback.
 */
#include "base/Settings.h"

#include "base/AppError.h"
#include "base/OutputFormats.h"

#include <QDir>
#include <QSettings>

#include <optional>

namespace {

// The QSettings path of key in its group, e.g. section "Main" and key "Width" give "Main/Width".
QString keyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// Absent is nothing, which an empty text is not.
std::optional<QString> ReadStoredSetting(const QString &appName, const QString &section, const QString &key)
{
    // Opened for reading, so no folder is made; for the program's own store the opening also moves
    // its earlier values over first.
    const std::unique_ptr<QSettings> store = OpenSettingsStore(appName, false);
    const QString path = keyPath(section, key);
    if (!store->contains(path))
        return std::nullopt;
    return store->value(path).toString();
}

std::optional<QString> ReadStoredSetting(const QString &key)
{
    return ReadStoredSetting(QString::fromLatin1(kSettingsApp), QString::fromLatin1(kSettingsSection), key);
}

} // namespace

QString ReadSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue)
{
    return ReadStoredSetting(appName, section, key).value_or(defaultValue);
}

void WriteSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    const std::unique_ptr<QSettings> store = OpenSettingsStore(appName, true);
    store->setValue(keyPath(section, key), value);
    // Written out at once, so a failure shows in the status now rather than at some later sync.
    store->sync();
    if (store->status() != QSettings::NoError)
        throw AppError(QStringLiteral("Cannot write the setting \"%1\" to %2")
                           .arg(key, QDir::toNativeSeparators(SettingsStorePath(appName))),
                       AppError::PermissionDenied);
}

QString ReadSetting(const QString &key, const QString &defaultValue)
{
    return ReadStoredSetting(key).value_or(defaultValue);
}

void WriteSetting(const QString &key, const QString &value)
{
    WriteSetting(QString::fromLatin1(kSettingsApp), QString::fromLatin1(kSettingsSection), key, value);
}

namespace {

// Each stored type's text form: encode gives the text to store, decode the
// value a stored text holds, or nothing when it holds none.
template<typename T>
struct SettingCodec;

template<>
struct SettingCodec<QString>
{
    static QString encode(const QString &value) { return value; }
    static std::optional<QString> decode(const QString &text) { return text; }
};

template<>
struct SettingCodec<bool>
{
    static QString encode(bool value) { return BoolText(value); }
    static std::optional<bool> decode(const QString &text)
    {
        // Only the exact texts that BoolText gives decode; any other text gives nothing, and so
        // the fallback.
        if (text == BoolText(true))
            return true;
        if (text == BoolText(false))
            return false;
        return std::nullopt;
    }
};

// A count: only a positive number is one; none is written as "".
template<>
struct SettingCodec<int>
{
    // Zero and negative counts are stored as "", which decode reads back as none.
    static QString encode(int value) { return value > 0 ? QString::number(value) : QString(); }
    static std::optional<int> decode(const QString &text)
    {
        bool ok = false;
        // Trimmed first, so " 12 " gives 12; "0", "-3" and "abc" give nothing.
        const int value = text.trimmed().toInt(&ok);
        return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
    }
};

template<>
struct SettingCodec<QSize>
{
    static QString encode(const QSize &value) { return QStringLiteral("%1x%2").arg(value.width()).arg(value.height()); }
    static std::optional<QSize> decode(const QString &text)
    {
        // "800x600" gives 800 by 600; "800x", "0x600" and "800x600x2" give nothing.
        const QStringList parts = text.split(QLatin1Char('x'));
        bool wide = false;
        bool high = false;
        const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&wide), parts[1].toInt(&high)) : QSize();
        return wide && high && size.width() > 0 && size.height() > 0 ? std::optional<QSize>(size) : std::nullopt;
    }
};

template<>
struct SettingCodec<OutputFormat>
{
    static QString encode(OutputFormat value) { return FormatInfo(value).word; }
    static std::optional<OutputFormat> decode(const QString &text) { return FormatFromWord(text); }
};

} // namespace

template<typename T>
T SettingKey<T>::get(const T &fallback) const
{
    const std::optional<QString> stored = ReadStoredSetting(m_name);
    // An absent key and stored text that does not decode both give fallback, e.g. "yes" stored for
    // a bool.
    return stored ? SettingCodec<T>::decode(*stored).value_or(fallback) : fallback;
}

template<typename T>
void SettingKey<T>::set(const T &value) const
{
    WriteSetting(m_name, SettingCodec<T>::encode(value));
}

// The member bodies live only here, so SettingKey links for these five types alone.
template class SettingKey<QString>;
template class SettingKey<bool>;
template class SettingKey<int>;
template class SettingKey<QSize>;
template class SettingKey<OutputFormat>;
