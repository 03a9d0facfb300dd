/*
 * Each dialog comes down to print, which records the text in m_said before checking the stream, so
 * said() holds it even with a null stream. With a stream, m_beforePrint runs first and the text
 * goes out as one "program: text" line. Questions answer false, choose answers escapeButton, and
 * pickers and forms cancel without printing.
 */
#include "base/ConsoleDialogs.h"

#include <QTextStream>

ConsoleDialogs::ConsoleDialogs(QTextStream *stream, QString program) : m_stream(stream), m_program(std::move(program))
{
}

void ConsoleDialogs::print(const QString &text)
{
    m_said << text;
    if (!m_stream)
        return;
    if (m_beforePrint)
        m_beforePrint();
    *m_stream << m_program << ": " << DisplayText(text) << '\n';
    // Flushed at once, so the line is out before the caller goes on.
    m_stream->flush();
}

void ConsoleDialogs::message(const QString &text, const QString &)
{
    print(text);
}

void ConsoleDialogs::warning(const QString &text, const QString &)
{
    print(text);
}

bool ConsoleDialogs::question(const QString &text, const QString &)
{
    print(text);
    return false;
}

bool ConsoleDialogs::confirm(const QString &text, const QString &, const QString &, const QString &)
{
    print(text);
    return false;
}

int ConsoleDialogs::choose(const QString &text, const QString &, const QStringList &, int, int escapeButton)
{
    print(text);
    // escapeButton is what closing the box would press, so an unanswered choice reads as a cancel.
    return escapeButton;
}

std::optional<QString> ConsoleDialogs::textInput(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

QStringList ConsoleDialogs::openFiles(QWidget *, const QString &, const QString &, FilePlace &)
{
    return {};
}

QString ConsoleDialogs::browseForFolder(QWidget *, const QString &, const QString &)
{
    return QString();
}

QString ConsoleDialogs::saveFile(QWidget *, const QString &, const QString &, const QString &)
{
    return QString();
}

bool ConsoleDialogs::findChapters(QWidget *, ChapterShape &)
{
    return false;
}

bool ConsoleDialogs::bookDetails(QWidget *, BookDetailsForm &)
{
    return false;
}
