#include "window/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget *activeOwner()
{
    return QApplication::activeWindow();
}

void showBox(QMessageBox::Icon icon, const QString &text, const QString &title)
{
    QMessageBox box(icon, title, DisplayText(text), QMessageBox::Ok, activeOwner());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Qt's own pickers, not the desktop's: they show a filter as written and
// match it in any letter case (the desktop's may not), and they take the
// application's skin like every other box of the program.
constexpr QFileDialog::Options kPickerOptions = QFileDialog::DontUseNativeDialog;

} // namespace

void QtDialogs::message(const QString &text, const QString &title)
{
    showBox(QMessageBox::NoIcon, text, title);
}

void QtDialogs::warning(const QString &text, const QString &title)
{
    showBox(QMessageBox::Warning, text, title);
}

bool QtDialogs::question(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title, DisplayText(text), QMessageBox::Yes | QMessageBox::No,
                    activeOwner());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::confirm(const QString &text, const QString &title, const QString &yes, const QString &no)
{
    QMessageBox box(QMessageBox::Question, title, DisplayText(text), QMessageBox::NoButton, activeOwner());
    box.setTextFormat(Qt::PlainText);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

QString QtDialogs::textInput(const QString &title, const QString &prompt, const QString &initial)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(activeOwner(), title, DisplayText(prompt), QLineEdit::Normal, initial, &ok);
    return ok ? answer : QString();
}

QStringList QtDialogs::openFiles(QWidget *owner, const QString &title, const QString &filter)
{
    QFileDialog dialog(owner, title, QString(), filter);
    dialog.setOptions(kPickerOptions);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList files;
    for (const QString &f : dialog.selectedFiles())
        files << QDir::toNativeSeparators(f);
    return files;
}

QString QtDialogs::browseForFolder(QWidget *owner, const QString &title, const QString &startFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, startFolder,
                                                           QFileDialog::ShowDirsOnly | kPickerOptions);
    if (chosen.isEmpty())
        return QString();
    QString path = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    return path;
}
