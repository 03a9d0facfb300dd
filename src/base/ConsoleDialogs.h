#pragma once

#include "base/Dialogs.h"

#include <QStringList>

#include <functional>

class QTextStream;

// The dialogs of a run without a window: every message goes to a text
// stream (or, without one, is only kept), each as one "program: text" line.
// Nobody can answer, so questions are declined and pickers cancelled.
class ConsoleDialogs : public Dialogs
{
public:
    // stream may be null: the texts are then only kept in said().
    ConsoleDialogs(QTextStream *stream, QString program);

    void message(const QString &text, const QString &title) override;
    void warning(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title) override;
    bool confirm(const QString &text, const QString &title, const QString &yes, const QString &no) override;
    int choose(const QString &text, const QString &title, const QStringList &buttons, int defaultButton,
               int escapeButton) override;
    std::optional<QString> textInput(const QString &title, const QString &prompt, const QString &initial) override;
    QStringList openFiles(QWidget *owner, const QString &title, const QString &filters, FilePlace &place) override;
    QString browseForFolder(QWidget *owner, const QString &title, const QString &startFolder) override;
    QString saveFile(QWidget *owner, const QString &title, const QString &filters, const QString &suggested) override;
    bool findChapters(QWidget *owner, ChapterShape &how) override;
    bool bookDetails(QWidget *owner, BookDetailsForm &form) override;

    // Every text shown so far, as composed.
    const QStringList &said() const { return m_said; }
    // Runs before a line is printed (a progress line ends first).
    void setBeforePrint(std::function<void()> beforePrint) { m_beforePrint = std::move(beforePrint); }

private:
    void print(const QString &text);

    QTextStream *m_stream;
    QString m_program;
    QStringList m_said;
    std::function<void()> m_beforePrint;
};
