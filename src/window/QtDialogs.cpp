/*
 * Implements each Dialogs call with a modal Qt dialog, parented to the window passed in or to the
 * application's active window. Message boxes go through PrepareBox, which gives them plain,
 * selectable text and a width that keeps the title whole. Answers come back as a bool, an index or
 * an optional string. The file pickers hide their filter patterns and ignore letter case.
 * openFiles writes the folder and filter last used back into the caller's FilePlace, and only when
 * the user accepts.
 */
#include "window/QtDialogs.h"

#include "window/BookDetailsDialog.h"
#include "window/FindChaptersDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>

#include <algorithm>

namespace {

// This is null when no window of the application is active, and the dialog then has no parent.
QWidget *activeOwner()
{
    return QApplication::activeWindow();
}

// A box sized to its text alone cuts a long title ("M... ne" over "Done."):
// it is made at least as wide as its title needs, with room for the title
// bar's own buttons.
void FitTitle(QMessageBox &box)
{
    // A box whose layout is not a grid keeps its own width.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 160;
    // The spacer goes in a new row under everything, spans all columns and has a fixed height of
    // zero, so it widens the box without making it taller. For example, a title 240 pixels wide in
    // bold asks for 400.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void PrepareBox(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // A path or an error in a box can be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    FitTitle(box);
}

void showBox(QMessageBox::Icon icon, const QString &text, const QString &title)
{
    QMessageBox box(icon, title, DisplayText(text), QMessageBox::Ok, activeOwner());
    PrepareBox(box);
    box.exec();
}

// The desktop's own pickers where the platform offers them (GTK, KDE, the
// desktop portal), Qt's otherwise. A filter's patterns spell each letter in
// both cases, which every one of them matches; its name is shown without
// them.
constexpr QFileDialog::Options kPickerOptions = QFileDialog::HideNameFilterDetails;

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
    QMessageBox box(QMessageBox::NoIcon, title, DisplayText(text), QMessageBox::Yes | QMessageBox::No, activeOwner());
    PrepareBox(box);
    // Any answer other than Yes, including Esc, gives false.
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::confirm(const QString &text, const QString &title, const QString &yes, const QString &no)
{
    QMessageBox box(QMessageBox::Question, title, DisplayText(text), QMessageBox::NoButton, activeOwner());
    PrepareBox(box);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::RejectRole);
    // No is both the default and the escape button, so Enter and Esc both refuse. The result is
    // true only when the yes button was clicked.
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

int QtDialogs::choose(const QString &text, const QString &title, const QStringList &buttons, int defaultButton,
                      int escapeButton)
{
    QMessageBox box(QMessageBox::NoIcon, title, DisplayText(text), QMessageBox::NoButton, activeOwner());
    PrepareBox(box);
    QList<QPushButton *> added;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added << box.addButton(buttons[i], i == escapeButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(added[defaultButton]);
    if (escapeButton >= 0 && escapeButton < added.size())
        box.setEscapeButton(added[escapeButton]);
    box.exec();
    const auto pressed = std::find(added.cbegin(), added.cend(), box.clickedButton());
    // For example, with buttons {"Save","Discard","Cancel"} and escape 2, pressing Discard returns
    // 1 and Esc returns 2. When the clicked button is none of those added, escapeButton is
    // returned as it was passed.
    return pressed == added.cend() ? escapeButton : static_cast<int>(pressed - added.cbegin());
}

std::optional<QString> QtDialogs::textInput(const QString &title, const QString &prompt, const QString &initial)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(activeOwner(), title, DisplayText(prompt), QLineEdit::Normal, initial, &ok);
    // Cancel gives nullopt, so an empty answer accepted with OK stays distinct from a cancel.
    if (!ok)
        return std::nullopt;
    return answer;
}

QStringList QtDialogs::openFiles(QWidget *owner, const QString &title, const QString &filters, FilePlace &place)
{
    // The picker opens in the folder last used; place is written only after the user accepts.
    QFileDialog dialog(owner, title, place.folder, filters);
    dialog.setOptions(kPickerOptions);
    // Dropping CaseSensitive from the filter flags makes the name patterns match regardless of
    // letter case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!place.filter.isEmpty())
        dialog.selectNameFilter(place.filter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    place.folder = QDir::toNativeSeparators(dialog.directory().absolutePath());
    // The filter as given: some dialogs name it without its patterns.
    const QString chosen = dialog.selectedNameFilter();
    for (const QString &filter : filters.split(QStringLiteral(";;"))) {
        // Example: with filters "Audio (*.mp3);;All files (*)" and "Audio" reported, the first
        // entry starts with "Audio (" and is stored whole. When nothing matches, place.filter
        // keeps its old value.
        if (filter == chosen || filter.startsWith(chosen + QStringLiteral(" (")))
            place.filter = filter;
    }
    QStringList files;
    for (const QString &f : dialog.selectedFiles())
        files << QDir::toNativeSeparators(f);
    return files;
}

QString QtDialogs::browseForFolder(QWidget *owner, const QString &title, const QString &startFolder)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly | kPickerOptions);
    // Cancel gives an empty string. Otherwise cleanPath drops a trailing separator and "." or ".."
    // parts before the separators are made native.
    if (chosen.isEmpty())
        return QString();
    QString path = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    return path;
}

QString QtDialogs::saveFile(QWidget *owner, const QString &title, const QString &filters, const QString &suggested)
{
    // Unlike openFiles, a null owner here falls back to the active window.
    QFileDialog dialog(owner ? owner : activeOwner(), title, suggested, filters);
    dialog.setOptions(kPickerOptions);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension takes the chosen filter's first.
    const auto takeSuffix = [&dialog](const QString &filter) {
        // This captures the extension in the first "*.ext" pattern, so "Books (*.m4b *.mp3)" gives
        // "m4b". A filter without such a pattern, such as "All (*)", clears the default suffix.
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        dialog.setDefaultSuffix(pattern.match(filter).captured(1));
    };
    takeSuffix(filters.section(QStringLiteral(";;"), 0, 0));
    // Picking another filter in the dialog replaces the suffix with that filter's first extension.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffix);
    // An accepted dialog with no selected file counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

bool QtDialogs::findChapters(QWidget *owner, ChapterShape &how)
{
    // how is written back only on OK, so a cancel leaves the caller's settings untouched.
    FindChaptersDialog dialog(how, owner ? owner : activeOwner());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    how = dialog.how();
    return true;
}

bool QtDialogs::bookDetails(QWidget *owner, BookDetailsForm &form)
{
    // The details dialog is given this object as its Dialogs. Only form.details is replaced, and
    // only on OK.
    BookDetailsDialog dialog(form, *this, owner ? owner : activeOwner());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    form.details = dialog.details();
    return true;
}
