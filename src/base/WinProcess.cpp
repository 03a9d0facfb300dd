// Starting the encoder on Windows: CreateProcessW with a command line quoted
// by the Windows rules, no console window, in a job object that kills it (and
// whatever it started) when this program ends, from the moment it exists,
// inheriting only its standard handles and the one it is to keep.
#include "base/ChildProcess.h"

#include "base/AppError.h"
#include "base/WinSystem.h"
#include "base/WindowsCommandLine.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <vector>

namespace {

// The C library's number for a system error, so that the reason reads as
// it does on Linux (strerror) and AppError's one map gives its number.
int ErrnoFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return ENOEXEC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

// PROC_THREAD_ATTRIBUTE_JOB_LIST, which the headers name only for
// Windows 10 and later.
constexpr DWORD_PTR kJobListAttribute = 13 | PROC_THREAD_ATTRIBUTE_INPUT;

// A handle that closes itself.
struct Handle
{
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle &&other) noexcept : h(other.h) { other.h = nullptr; }
    Handle &operator=(Handle &&other) noexcept
    {
        std::swap(h, other.h);
        return *this;
    }
    ~Handle()
    {
        if (h)
            ::CloseHandle(h);
    }
    explicit operator bool() const { return h != nullptr; }
};

} // namespace

struct ChildProcess::Impl
{
    // Returns 0, or the system's error code.
    DWORD start(const ChildProcess::Launch &launch)
    {
        // A checked program's handle (programHandle) is held open without
        // write or delete sharing, so its path still names that very file:
        // it starts by its path.
        QString program = launch.program;
        if (!program.contains(QLatin1Char('/')) && !program.contains(QLatin1Char('\\'))) {
            program = QStandardPaths::findExecutable(program);
            if (program.isEmpty())
                return ERROR_FILE_NOT_FOUND;
        }
        program = QDir::toNativeSeparators(program);

        // Its standard handles: the null device for input, the output file
        // (made fresh: whatever had the name is removed first) or the null
        // device for output and errors. Inheritable, as the handle list asks.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                   nullptr));
        if (!input)
            return ::GetLastError();
        Handle output;
        if (launch.outputFile.isEmpty()) {
            output = Handle(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                          OPEN_EXISTING, 0, nullptr));
        } else {
            const std::wstring path = WinPath(launch.outputFile);
            if (!::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
                return ::GetLastError();
            output = Handle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        if (!output)
            return ::GetLastError();

        std::vector<HANDLE> inherited{input.h, output.h};
        const HANDLE keep = reinterpret_cast<HANDLE>(launch.keepOpenHandle);
        if (launch.keepOpenHandle != -1) {
            if (!::SetHandleInformation(keep, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
                return ::GetLastError();
            inherited.push_back(keep);
        }
        // Kill-on-close: when this program ends, however it ends, the system
        // closes the job's handle and ends everything in it.
        Handle job(::CreateJobObjectW(nullptr, nullptr));
        if (!job)
            return ::GetLastError();
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits))
            return ::GetLastError();

        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
        std::vector<char> storage(size);
        const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!::InitializeProcThreadAttributeList(attributes, 2, 0, &size))
            return ::GetLastError();
        struct Cleanup
        {
            LPPROC_THREAD_ATTRIBUTE_LIST list;
            HANDLE keep;
            ~Cleanup()
            {
                ::DeleteProcThreadAttributeList(list);
                if (keep != reinterpret_cast<HANDLE>(qintptr(-1)))
                    ::SetHandleInformation(keep, HANDLE_FLAG_INHERIT, 0);
            }
        } cleanup{attributes, keep};
        if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                         inherited.size() * sizeof(HANDLE), nullptr, nullptr))
            return ::GetLastError();
        // Born in the job: a program killed while its encoder is being
        // created leaves no encoder behind. Windows before 10 cannot; there
        // the encoder is put in the job while it is still suspended.
        const bool bornInJob =
            ::UpdateProcThreadAttribute(attributes, 0, kJobListAttribute, &job.h, sizeof job.h, nullptr, nullptr);

        STARTUPINFOEXW startup = {};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        startup.StartupInfo.wShowWindow = SW_HIDE;
        startup.StartupInfo.hStdInput = input.h;
        startup.StartupInfo.hStdOutput = output.h;
        startup.StartupInfo.hStdError = output.h;
        startup.lpAttributeList = attributes;
        std::wstring commandLine = WindowsCommandLine(program, launch.arguments).toStdWString();
        const std::wstring application = WinPath(program);
        PROCESS_INFORMATION started = {};
        // Suspended until it is in the job, so nothing it starts escapes.
        if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                              CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT
                                  | CREATE_UNICODE_ENVIRONMENT,
                              nullptr, nullptr, &startup.StartupInfo, &started))
            return ::GetLastError();
        Handle process(started.hProcess);
        const Handle thread(started.hThread);
        if (!bornInJob && !::AssignProcessToJobObject(job.h, process.h)) {
            const DWORD error = ::GetLastError();
            ::TerminateProcess(process.h, 1);
            ::WaitForSingleObject(process.h, INFINITE);
            return error;
        }
        ::ResumeThread(thread.h);
        m_process = std::move(process);
        m_job = std::move(job);
        return 0;
    }

    State poll(int &exitCode)
    {
        if (!m_process)
            return State::Unknown;
        if (::WaitForSingleObject(m_process.h, 0) == WAIT_TIMEOUT)
            return State::Running;
        DWORD code = 0;
        if (!::GetExitCodeProcess(m_process.h, &code))
            return State::Unknown;
        exitCode = int(code);
        m_process = Handle();
        return State::Ended;
    }

    void pause(int milliseconds)
    {
        if (m_process)
            ::WaitForSingleObject(m_process.h, DWORD(milliseconds));
        else
            ::Sleep(DWORD(milliseconds));
    }

    // Ends the program and everything it started.
    void stop()
    {
        if (m_job)
            ::TerminateJobObject(m_job.h, 1);
        if (m_process)
            ::WaitForSingleObject(m_process.h, INFINITE);
        m_process = Handle();
        m_job = Handle();
    }

    Handle m_process;
    Handle m_job;
};

ChildProcess::ChildProcess() : d(std::make_unique<Impl>())
{
}

ChildProcess::~ChildProcess()
{
    d->stop();
}

int ChildProcess::start(const Launch &launch, int *systemError)
{
    if (const DWORD error = d->start(launch)) {
        const int err = ErrnoFor(error);
        if (systemError)
            *systemError = err;
        return AppError::numberForErrno(err, AppError::Subject::ProgramFile);
    }
    return 0;
}

ChildProcess::State ChildProcess::poll(int &exitCode, int &signal)
{
    // Windows ends a program with an exit code, never by a signal.
    signal = 0;
    return d->poll(exitCode);
}

void ChildProcess::pause(int milliseconds)
{
    d->pause(milliseconds);
}

void ChildProcess::stop()
{
    d->stop();
}

QString SignalText(int)
{
    return QString();
}
