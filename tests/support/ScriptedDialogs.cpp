/*
 * Stands in for the program's dialogs in tests. Each call appends what would be shown to shown, in
 * order, and passes it to onShow. It then returns the next queued answer of its kind, or a default
 * when that queue is empty. The query methods filter this record afterwards.
 */
#include "support/ScriptedDialogs.h"

#include <QFileInfo>

void ScriptedDialogs::record(Kind kind, const QString &title, const QString &text, const QString &extra,
                             const QString &filter)
{
    shown.append({kind, title, text, extra, filter});
    // onShow receives each entry right after it is appended and before any answer is taken from
    // the queues.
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
    // An empty queue answers no.
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

bool ScriptedDialogs::confirm(const QString &text, const QString &title, const QString &yes, const QString &no)
{
    // The two captions go into extra joined by '|'; confirm shares the Question kind and the
    // answer queue with question.
    record(Question, title, text, yes + QLatin1Char('|') + no);
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

int ScriptedDialogs::choose(const QString &text, const QString &title, const QStringList &buttons, int defaultButton,
                            int escapeButton)
{
    QStringList shownButtons = buttons;
    if (defaultButton >= 0 && defaultButton < shownButtons.size())
        shownButtons[defaultButton] = QLatin1Char('[') + shownButtons[defaultButton] + QLatin1Char(']');
    record(Choice, title, text, shownButtons.join(QLatin1Char('|')));
    // With no answer queued the escape button is returned, as if the dialog were dismissed.
    return choiceAnswers.isEmpty() ? escapeButton : choiceAnswers.dequeue();
}

std::optional<QString> ScriptedDialogs::textInput(const QString &title, const QString &prompt, const QString &initial)
{
    record(TextInput, title, prompt, initial);
    return textAnswers.isEmpty() ? std::nullopt : textAnswers.dequeue();
}

QStringList ScriptedDialogs::openFiles(QWidget *, const QString &title, const QString &filters, FilePlace &place)
{
    // For this dialog the folder fills the text slot, the filters the extra one and the current
    // filter the last one.
    record(OpenFiles, title, place.folder, filters, place.filter);
    const QStringList picked = fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
    const QString filter = filterAnswers.isEmpty() ? place.filter : filterAnswers.dequeue();
    // The place changes only when files are picked: the folder comes from the first file, and the
    // filter is the queued one or stays as it was. An empty answer leaves the place untouched.
    if (!picked.isEmpty()) {
        place.folder = QFileInfo(picked.first()).path();
        place.filter = filter;
    }
    return picked;
}

QString ScriptedDialogs::browseForFolder(QWidget *, const QString &title, const QString &startFolder)
{
    record(BrowseFolder, title, startFolder);
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

QString ScriptedDialogs::saveFile(QWidget *, const QString &title, const QString &filters, const QString &suggested)
{
    record(SaveFile, title, suggested, filters);
    return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

bool ScriptedDialogs::findChapters(QWidget *, ChapterShape &how)
{
    // Only the chapter source is recorded, as "every" or "silences".
    record(FindChapters, QStringLiteral("Find Chapters"),
           how.source == ChapterSource::Every ? QStringLiteral("every") : QStringLiteral("silences"));
    if (findAnswers.isEmpty())
        return false;
    // A queued answer replaces the whole shape passed in.
    how = findAnswers.dequeue();
    return true;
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

QStringList ScriptedDialogs::messages() const
{
    QStringList result;
    for (const Shown &s : shown) {
        if (s.kind == Message)
            result << s.text;
        else if (s.kind == Choice && s.extra.endsWith(QLatin1String("|Show in &Folder")))
            result << s.text.section(QStringLiteral("\r\r"), 0, 0);
    }
    return result;
}

bool ScriptedDialogs::bookDetails(QWidget *, BookDetailsForm &form)
{
    lastBookForm = form;
    record(BookDetailsKind, QStringLiteral("Book Details"), form.chapters.join(QLatin1Char('|')));
    // lastBookForm holds the form as it arrived. The queued answer is a callable that may edit the
    // form and decides the return value.
    return bookAnswers.isEmpty() ? false : bookAnswers.dequeue()(form);
}
