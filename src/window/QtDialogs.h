/*
 * Declares the Qt implementation of the Dialogs interface. Each call opens a modal dialog and
 * returns only once the user has answered it.
 */
#pragma once

#include "base/Dialogs.h"

// The real dialogs, built from Qt's standard ones.
class QtDialogs : public Dialogs
{
public:
    void message(const QString &text, const QString &title) override;
    void warning(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title) override;
    bool confirm(const QString &text, const QString &title, const QString &yes, const QString &no) override;
    // Returns the index of the button pressed, or escapeButton when none of the buttons was
    // pressed.
    int choose(const QString &text, const QString &title, const QStringList &buttons, int defaultButton,
               int escapeButton) override;
    std::optional<QString> textInput(const QString &title, const QString &prompt, const QString &initial) override;
    // place goes in as the starting folder and filter and comes back with the ones chosen, but
    // only when the user accepts.
    QStringList openFiles(QWidget *owner, const QString &title, const QString &filters, FilePlace &place) override;
    QString browseForFolder(QWidget *owner, const QString &title, const QString &startFolder) override;
    QString saveFile(QWidget *owner, const QString &title, const QString &filters, const QString &suggested) override;
    bool findChapters(QWidget *owner, ChapterShape &how) override;
    bool bookDetails(QWidget *owner, BookDetailsForm &form) override;
};
