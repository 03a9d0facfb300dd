#include "support/TestEnv.h"

#include "base/Settings.h"

#include <windows.h>

namespace {

// The program's key below HKEY_CURRENT_USER.
std::wstring StoreKey()
{
    const QString store = SettingsStorePath(QLatin1String(kSettingsApp));
    return store.mid(store.indexOf(QLatin1Char('\\')) + 1).toStdWString();
}

// Every test program starts with an empty store, as on POSIX, where each
// has a folder of its own: the registry is shared by all the programs of a
// Wine prefix (or a user).
[[maybe_unused]] const bool g_freshStore = (::RegDeleteTreeW(HKEY_CURRENT_USER, StoreKey().c_str()), true);

} // namespace

namespace TestEnv {

QString settingsStore()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + QLatin1String(kSettingsApp);
}

QSettings::Format settingsStoreFormat()
{
    return QSettings::NativeFormat;
}

UnwritableSettings::UnwritableSettings()
{
    const std::wstring key = StoreKey();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    HKEY handle = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &handle, nullptr)
        == ERROR_SUCCESS)
        ::RegCloseKey(handle);
}

UnwritableSettings::~UnwritableSettings()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, StoreKey().c_str());
}

} // namespace TestEnv
