#pragma once

#include "base/BookDetails.h"

#include <QDialog>

class Dialogs;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The "Book Details" dialog on screen: the book's fields (blank ones show
// what the first file suggests), its cover with a preview (a picture file,
// a file's own cover or the picture in the files' folder), and the
// chapters: each one's start and title, both editable, merged, split,
// found at silences or every so many minutes, loaded from a chapter list
// or saved to one. On a screen too low for it all the fields scroll.
class BookDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    // Questions, pickers and messages of its own go through dialogs.
    BookDetailsDialog(const BookDetailsForm &form, Dialogs &dialogs, QWidget *owner);

    // The details as the dialog shows them now.
    BookDetails details() const;

    // Also stops a search for silences under way.
    void reject() override;

private:
    // A chapter as the list shows it: -1 for a start not known.
    struct Row
    {
        qint64 startMs = -1;
        QString title;
    };

    void fitToScreen(const QWidget *owner);
    // The files' own chapters, or one per file.
    QList<Row> filesRows(bool byFiles) const;
    void showFilesChapters(bool byFiles);
    void showRows(QList<Row> rows, ChapterSource source);
    void shapeChapters(const QList<Chapter> &chapters);
    void chapterEdited(int row, int column);
    void updateButtons();
    bool timesKnown() const;
    QList<Chapter> shownChapters() const;
    // Each selected run of neighbouring rows: its first row and its count.
    QList<std::pair<int, int>> selectedRuns() const;
    qint64 endOf(int row) const;
    bool splittable(int row) const;

    void mergeSelected();
    void splitSelected();
    void mergeByTitle();
    void findChapters();
    void loadChapters();
    void saveChapters();

    void choosePicture();
    void showCover();
    bool firstHasCover() const;

    BookDetailsForm m_form;
    Dialogs &m_dialogs;
    // The text fields, one for each row of BookFields(), in its order.
    QList<QWidget *> m_fields;
    QComboBox *m_cover;
    QLabel *m_preview;
    QCheckBox *m_byFiles;
    QTableWidget *m_chapters;
    QPushButton *m_merge;
    QPushButton *m_split;
    QPushButton *m_byTitle;
    QPushButton *m_find;
    QPushButton *m_load;
    QPushButton *m_save;
    QPushButton *m_revert;
    QDialogButtonBox *m_buttons;

    // The chapters shown, and where they come from: Inputs or Files (the
    // files' own, titles editable), ByTitle (one per file, merged by title)
    // or Given (shaped by the user); any other as the details came.
    QList<Row> m_rows;
    ChapterSource m_source = ChapterSource::Inputs;
    // While the table is filled its changes are not the user's edits.
    bool m_filling = false;
    // How chapters were last asked to be found.
    ChapterShape m_finding;
    // A search for silences under way, and what the user asked of it.
    bool m_searching = false;
    bool m_stopSearch = false;
    bool m_closeAfterSearch = false;
};
