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
    QString textInput(const QString &title, const QString &prompt, const QString &initial) override;
    QStringList openFiles(QWidget *owner, const QString &title, const QString &filter) override;
    QString browseForFolder(QWidget *owner, const QString &title, const QString &startFolder) override;
};
