#include "window/ShowInFolder.h"

#include <QDir>

#include <windows.h>
#include <shlobj.h>

bool ShowSelectedInFileManager(const QString &file)
{
    // Explorer opens the file's folder with the file selected. The window's
    // thread has COM already (Qt's Windows platform starts OLE on it).
    const std::wstring path = QDir::toNativeSeparators(file).toStdWString();
    PIDLIST_ABSOLUTE item = nullptr;
    if (FAILED(::SHParseDisplayName(path.c_str(), nullptr, &item, 0, nullptr)) || !item)
        return false;
    const HRESULT shown = ::SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ::CoTaskMemFree(item);
    return SUCCEEDED(shown);
}
