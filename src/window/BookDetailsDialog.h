#pragma once

#include "base/BookDetails.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

// The "Book Details" dialog on screen: the book's fields (blank ones show
// what the first file suggests), its cover with a preview (a picture file,
// a file's own cover or the picture in the files' folder), and the
// chapters, whose titles can be edited. On a screen too low for it all the
// fields scroll.
class BookDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    BookDetailsDialog(const BookDetailsForm &form, QWidget *owner);

    // The details as the dialog shows them now.
    BookDetails details() const;

private:
    void fitToScreen(const QWidget *owner);
    void showChapters(bool byFiles);
    void choosePicture();
    void showCover();
    bool firstHasCover() const;

    BookDetailsForm m_form;
    // The text fields, one for each row of BookFields(), in its order.
    QList<QWidget *> m_fields;
    QComboBox *m_cover;
    QLabel *m_preview;
    QCheckBox *m_byFiles;
    QListWidget *m_chapters;
};
