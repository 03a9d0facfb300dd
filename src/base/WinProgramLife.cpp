// The Windows side of the program's life: Ctrl-C, Ctrl-Break and the
// console's close on the command line, the end of the session for the window.
#include "base/ProgramLife.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <windows.h>

namespace {
std::mutex g_lifeLock;
ProgramLife *g_life = nullptr; // guarded by g_lifeLock
} // namespace

struct ProgramLife::EndSources : QAbstractNativeEventFilter
{
    explicit EndSources(ProgramLife &life) : life(life) {}
    ~EndSources() override
    {
        ::SetConsoleCtrlHandler(consoleRequest, FALSE);
        const std::lock_guard<std::mutex> lock(g_lifeLock);
        g_life = nullptr;
    }

    // The session ends (log-off, shutdown): the program agrees and ends as
    // after a termination signal.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_QUERYENDSESSION)
            return false;
        life.signalArrived(SIGTERM);
        *result = TRUE;
        return true;
    }

    // Runs on a thread of the system's: it only hands the request to the
    // event loop's thread.
    static BOOL WINAPI consoleRequest(DWORD type)
    {
        int number = SIGTERM;
        if (type == CTRL_C_EVENT)
            number = SIGINT;
        else if (type == CTRL_BREAK_EVENT)
            number = SIGBREAK;
        {
            const std::lock_guard<std::mutex> lock(g_lifeLock);
            if (!g_life)
                return FALSE;
            ProgramLife *life = g_life;
            QMetaObject::invokeMethod(
                life, [life, number] { life->signalArrived(number); }, Qt::QueuedConnection);
        }
        if (number == SIGTERM) {
            // The process ends as soon as this returns: give the join a
            // moment to stop its encoder and remove its files.
            ::Sleep(3000);
        }
        return TRUE;
    }

    ProgramLife &life;
};

ProgramLife::ProgramLife(QObject *parent) : QObject(parent)
{
}

ProgramLife::~ProgramLife()
{
    if (m_signals && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_signals.get());
}

void ProgramLife::handleTerminationSignals()
{
    if (m_signals)
        return;
    auto sources = std::make_unique<EndSources>(*this);
    {
        const std::lock_guard<std::mutex> lock(g_lifeLock);
        g_life = this;
    }
    ::SetConsoleCtrlHandler(EndSources::consoleRequest, TRUE);
    QCoreApplication::instance()->installNativeEventFilter(sources.get());
    m_signals = std::move(sources);
}

void EndProcess(int status)
{
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    // Not reached; the compiler cannot know.
    std::_Exit(status);
}
