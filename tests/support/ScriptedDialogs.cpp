#include "support/ScriptedDialogs.h"

void ScriptedDialogs::record(Kind kind, const QString &title, const QString &text, const QString &extra)
{
    shown.append({kind, title, text, extra});
    if (onShow)
        onShow(shown.last());
}

void ScriptedDialogs::message(const QString &text, const QString &title)
{
    record(Message, title, text);
}

void ScriptedDialogs::warning(const QString &text, const QString &title)
{
    record(Warning, title, text);
}

bool ScriptedDialogs::question(const QString &text, const QString &title)
{
    record(Question, title, text);
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

bool ScriptedDialogs::confirm(const QString &text, const QString &title, const QString &yes, const QString &no)
{
    record(Question, title, text, yes + QLatin1Char('|') + no);
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

QString ScriptedDialogs::textInput(const QString &title, const QString &prompt, const QString &initial)
{
    record(TextInput, title, prompt, initial);
    return textAnswers.isEmpty() ? QString() : textAnswers.dequeue();
}

QStringList ScriptedDialogs::openFiles(QWidget *, const QString &title, const QString &filter)
{
    record(OpenFiles, title, QString(), filter);
    return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
}

QString ScriptedDialogs::browseForFolder(QWidget *, const QString &title, const QString &startFolder)
{
    record(BrowseFolder, title, startFolder);
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

QList<ScriptedDialogs::Shown> ScriptedDialogs::ofKind(Kind kind) const
{
    QList<Shown> result;
    for (const Shown &s : shown)
        if (s.kind == kind)
            result << s;
    return result;
}

QStringList ScriptedDialogs::texts(Kind kind) const
{
    QStringList result;
    for (const Shown &s : shown)
        if (s.kind == kind)
            result << s.text;
    return result;
}

QStringList ScriptedDialogs::errorReports() const
{
    QStringList result;
    for (const Shown &s : shown)
        if (s.kind == Warning && s.title == QLatin1String("Application Error"))
            result << s.text;
    return result;
}
