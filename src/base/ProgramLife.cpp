#include "base/ProgramLife.h"

#include <QCoreApplication>

#include <algorithm>

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

ProgramLife::Command::Command(ProgramLife &life, MayEnd mayEnd) : m_life(life)
{
    m_life.add(this, std::move(mayEnd));
}

ProgramLife::Command::~Command()
{
    m_life.remove(this);
}

void ProgramLife::add(const Command *command, MayEnd mayEnd)
{
    m_commands.push_back({command, std::move(mayEnd)});
}

void ProgramLife::remove(const Command *command)
{
    m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(),
                                    [command](const Registered &r) { return r.command == command; }),
                     m_commands.end());
}

bool ProgramLife::requestEnd(EndReason reason, int signal)
{
    if (m_ending)
        return true;
    // A question shown here runs its own event loop: work on a copy, since a
    // command may end meanwhile.
    const std::vector<Registered> running = m_commands;
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        if (it->mayEnd && !it->mayEnd(reason))
            return false;
        if (m_ending)
            return true; // a second request ended it while we asked
    }
    m_ending = true;
    m_signal = signal;
    emit endingStarted(reason);
    // Takes effect when control is back in the main loop: commands still in a
    // yield stop first, as their yields now tell them to.
    QCoreApplication::quit();
    return true;
}

bool ProgramLife::yield()
{
    DoEvents();
    return !m_ending;
}

void ProgramLife::signalArrived(int number)
{
    if (number != 0)
        requestEnd(EndReason::Signal, number);
}
