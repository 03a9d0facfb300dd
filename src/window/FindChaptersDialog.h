#pragma once

#include "base/BookDetails.h"

#include <QDialog>

class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

// "Find Chapters": at the book's silences (how long, how quiet) or every so
// many minutes.
class FindChaptersDialog : public QDialog
{
    Q_OBJECT

public:
    FindChaptersDialog(const ChapterShape &how, QWidget *owner);

    // The way chosen: source Silences with its detection, or Every with
    // its interval.
    ChapterShape how() const;

private:
    ChapterShape m_how;
    QRadioButton *m_atSilences;
    QDoubleSpinBox *m_seconds;
    QSpinBox *m_level;
    QRadioButton *m_every;
    QSpinBox *m_minutes;
};
