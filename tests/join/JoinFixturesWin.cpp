// The join's fixtures that ask the system itself, on Windows: processes by
// the program they run.
#include "join/JoinFixtures.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <tlhelp32.h>

#include <iterator>

namespace JoinFixtures {

QList<qint64> EncoderGroups(const QString &folder)
{
    const QString below = QDir::fromNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath())) + QLatin1Char('/');
    QList<qint64> found;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (bool more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        wchar_t image[32768];
        DWORD size = DWORD(std::size(image));
        if (::QueryFullProcessImageNameW(process, 0, image, &size)
            && QDir::fromNativeSeparators(QString::fromWCharArray(image, int(size)))
                   .startsWith(below, Qt::CaseInsensitive))
            found << qint64(entry.th32ProcessID);
        ::CloseHandle(process);
    }
    ::CloseHandle(snapshot);
    return found;
}

qint64 OwnGroup()
{
    return qint64(::GetCurrentProcessId());
}

bool GroupEnded(qint64 group)
{
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(group));
    if (!process)
        return true;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

namespace {

// Suspends (or resumes) every thread of the process; true when it has any.
bool EachThread(qint64 process, bool suspend)
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool any = false;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (bool more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != DWORD(process))
            continue;
        const HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        any |= (suspend ? ::SuspendThread(thread) : ::ResumeThread(thread)) != DWORD(-1);
        ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
    return any;
}

} // namespace

bool HoldGroup(qint64 group)
{
    return EachThread(group, true);
}

bool ReleaseGroup(qint64 group)
{
    return EachThread(group, false);
}

bool MakeFifo(const QString &)
{
    return false;
}

// Under Wine neither holds: a folder is made unwritable by access lists,
// which Wine does not enforce, and Wine replaces a read-only file, which
// Windows refuses to. Never ok() here.
Unchangeable::Unchangeable(const QString &path) : m_path(path)
{
}

Unchangeable::~Unchangeable()
{
}

SmallDisk::SmallDisk(const QString &folder, const QString &) : m_folder(folder)
{
}

SmallDisk::~SmallDisk()
{
}

} // namespace JoinFixtures
