/*
 * Runs a dialog that edits a book's fields, chooses its cover with a preview, and shapes its
 * chapter list. m_rows mirrors the chapter table row for row, and m_source records where the
 * current list came from. Every shaping action builds new rows and passes them to showRows.
 * showRows refills the table while m_filling suppresses the edit handler, then updateButtons
 * enables what the rows and the known times allow. The silence search runs inside findChapters,
 * with m_searching, m_stopSearch and m_closeAfterSearch deciding the outcome. details() folds the
 * widgets, cover, rows and source back into a BookDetails.
 */
#include "window/BookDetailsDialog.h"

#include "base/BookFields.h"
#include "base/ChapterTitles.h"
#include "base/Dialogs.h"
#include "base/OutputFormats.h"
#include "base/Settings.h"
#include "join/BookTags.h"
#include "window/ScreenRoom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPreviewSide = 128;
constexpr int kStartColumn = 0;
constexpr int kTitleColumn = 1;
// The Find button's text is shared because it becomes a Stop button during a search and must be
// restored afterwards.
const QString kFindText = QStringLiteral("&Find Chapters…");

// A chapter button's own tip, shown again once it is enabled.
constexpr char kUsualTip[] = "usualTip";

QPushButton *ChapterButton(const QString &text, const char *name, const QString &tip)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    // The tip is kept as a property because updateButtons swaps it for the reason a button is
    // disabled, and needs it back later.
    button->setProperty(kUsualTip, tip);
    // With autoDefault off, a focused chapter button does not become the dialog's default, so
    // Return still reaches OK.
    button->setAutoDefault(false);
    return button;
}

// A row's field: the user's value, and what the first file suggests where
// it is blank.
QWidget *Field(const BookFieldInfo &row, const BookDetailsForm &form)
{
    // The field's pointer to member reads the same field from the user's details and from the
    // suggestion.
    const QString &value = form.details.*row.member;
    const QString &suggested = form.suggested.*row.member;
    QWidget *field = nullptr;
    if (row.multiLine) {
        auto *text = new QPlainTextEdit(value);
        // The suggestion only shows as a placeholder. details() reads the typed text, so a blank
        // field stays blank.
        text->setPlaceholderText(suggested);
        text->setTabChangesFocus(true);
        // A multi-line field is three single-line heights tall.
        text->setFixedHeight(QLineEdit().sizeHint().height() * 3);
        field = text;
    } else {
        auto *line = new QLineEdit(value);
        line->setPlaceholderText(suggested);
        field = line;
    }
    field->setObjectName(row.objectName);
    return field;
}

// The fields, scrolled when the screen is too low for them all; as tall as
// they are wherever there is room.
class FieldsArea : public QScrollArea
{
public:
    explicit FieldsArea(QLayout *fields)
    {
        setObjectName(QStringLiteral("BookFields"));
        auto *inside = new QWidget;
        inside->setLayout(fields);
        fields->setContentsMargins(0, 0, 0, 0);
        setWidget(inside);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        // There is no horizontal bar, because sizeHint already reserves the vertical bar's width.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // The vertical bar's width is included so that when it appears, it does not squeeze the
    // fields.
    QSize sizeHint() const override { return widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0); }
    QSize minimumSizeHint() const override
    {
        // The height can shrink to four lines of text, and the fields then scroll.
        return QSize(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
                     widget()->fontMetrics().height() * 4);
    }
};

} // namespace

BookDetailsDialog::BookDetailsDialog(const BookDetailsForm &form, Dialogs &dialogs, QWidget *owner)
    : QDialog(owner), m_form(form), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("BookDetailsDialog"));
    setWindowTitle(QStringLiteral("Book Details"));
    const BookDetails &d = form.details;
    // m_fields follows BookFields() order, and the form rows and details() index both lists in
    // parallel.
    for (const BookFieldInfo &row : BookFields())
        m_fields << Field(row, form);

    // The cover: the first file's (else the folder's picture), any file's,
    // the folder's picture, or a picture of the user's.
    m_cover = new QComboBox;
    m_cover->setObjectName(QStringLiteral("CoverChoice"));
    const QString folderPicture =
        QStringLiteral("The folder's picture, %1").arg(QFileInfo(form.folderCover).fileName());
    // The first item carries empty data and means the default cover. It is named after the
    // folder's picture when the first file has no cover but the folder has one; showCover falls
    // back by the same rule.
    const bool byFolder = !form.folderCover.isEmpty() && !firstHasCover();
    m_cover->addItem(byFolder ? folderPicture : QStringLiteral("The first file's cover"), QString());
    for (const BookDetailsForm::Cover &cover : std::as_const(form.inputCovers))
        m_cover->addItem(QStringLiteral("The cover of %1").arg(QFileInfo(cover.path).fileName()), cover.path);
    // The folder's picture is listed separately only when it is not already the default.
    if (!form.folderCover.isEmpty() && !byFolder)
        m_cover->addItem(folderPicture, form.folderCover);
    // A cover file the user chose earlier is added if the list lacks it. It is selected before the
    // combo's signal is connected, so showCover is called explicitly at the end.
    if (!d.coverFile.isEmpty()) {
        if (m_cover->findData(d.coverFile) < 0)
            m_cover->addItem(QFileInfo(d.coverFile).fileName(), d.coverFile);
        // For example, a remembered "front.jpg" missing from the list is appended as its own item
        // and then selected.
        m_cover->setCurrentIndex(m_cover->findData(d.coverFile));
    }
    auto *pick = new QPushButton(QStringLiteral("&Picture…"));
    pick->setObjectName(QStringLiteral("CoverPictureButton"));
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("CoverPreview"));
    m_preview->setFixedSize(kPreviewSide, kPreviewSide);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    auto *coverRow = new QHBoxLayout;
    coverRow->addWidget(m_cover, 1);
    coverRow->addWidget(pick);

    auto *fields = new QFormLayout;
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        fields->addRow(QString(BookFields()[i].label), m_fields[i]);
    // A row of two widgets takes a label of its own for its mnemonic.
    auto *coverLabel = new QLabel(QStringLiteral("&Cover:"));
    coverLabel->setBuddy(m_cover);
    fields->addRow(coverLabel, coverRow);
    fields->addRow(QString(), m_preview);

    m_byFiles = new QCheckBox(QStringLiteral("One chapter per &file"));
    m_byFiles->setObjectName(QStringLiteral("ChaptersFromFilesBox"));
    m_chapters = new QTableWidget(0, 2);
    m_chapters->setObjectName(QStringLiteral("ChapterList"));
    m_chapters->setHorizontalHeaderLabels({QStringLiteral("Start"), QStringLiteral("Title")});
    m_chapters->horizontalHeader()->setSectionResizeMode(kStartColumn, QHeaderView::ResizeToContents);
    m_chapters->horizontalHeader()->setStretchLastSection(true);
    m_chapters->verticalHeader()->hide();
    // Rows a line high, as a list's: more chapters in the room there is.
    m_chapters->verticalHeader()->setMinimumSectionSize(1);
    m_chapters->verticalHeader()->setDefaultSectionSize(m_chapters->fontMetrics().lineSpacing() + 6);
    m_chapters->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_chapters->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chapters->setWordWrap(false);
    m_chapters->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::SelectedClicked);
    auto *chapterNote = new QLabel(QStringLiteral("C&hapters (an .m4b's; double-click a start or title to edit it):"));
    chapterNote->setBuddy(m_chapters);

    m_merge = ChapterButton(QStringLiteral("&Merge"), "MergeChaptersButton",
                            QStringLiteral("Makes the selected neighbouring chapters one"));
    m_split = ChapterButton(QStringLiteral("&Split"), "SplitChapterButton",
                            QStringLiteral("Splits the selected chapter back at its files"));
    m_byTitle = ChapterButton(QStringLiteral("Merge by &Title"), "MergeByTitleButton",
                              QStringLiteral("Makes neighbours one whose titles differ only by a part number"));
    m_revert = ChapterButton(QStringLiteral("&Revert"), "RevertChaptersButton",
                             QStringLiteral("Goes back to the files' own chapters"));
    m_find = ChapterButton(kFindText, "FindChaptersButton",
                           QStringLiteral("Puts chapters at the book's silences or every so many minutes"));
    m_load = ChapterButton(QStringLiteral("&Load Chapters…"), "LoadChaptersButton",
                           QStringLiteral("Takes the chapters of a chapter list or CUE sheet"));
    m_save = ChapterButton(QStringLiteral("Sa&ve Chapters…"), "SaveChaptersButton",
                           QStringLiteral("Writes the chapters as a chapter list or CUE sheet"));
    auto *shaping = new QGridLayout;
    int place = 0;
    // Four buttons to a row: the seven make a row of four and a row of three.
    for (QPushButton *button : {m_merge, m_split, m_byTitle, m_revert, m_find, m_load, m_save}) {
        shaping->addWidget(button, place / 4, place % 4);
        ++place;
    }

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new FieldsArea(fields));
    layout->addWidget(chapterNote);
    layout->addWidget(m_byFiles);
    layout->addWidget(m_chapters, 1);
    layout->addLayout(shaping);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Cancel goes through this class's reject, which waits for a running search to stop.
    connect(m_buttons, &QDialogButtonBox::rejected, this, &BookDetailsDialog::reject);
    connect(m_byFiles, &QCheckBox::toggled, this, &BookDetailsDialog::showFilesChapters);
    connect(m_chapters, &QTableWidget::cellChanged, this, &BookDetailsDialog::chapterEdited);
    connect(m_chapters, &QTableWidget::itemSelectionChanged, this, &BookDetailsDialog::updateButtons);
    connect(m_merge, &QPushButton::clicked, this, &BookDetailsDialog::mergeSelected);
    connect(m_split, &QPushButton::clicked, this, &BookDetailsDialog::splitSelected);
    connect(m_byTitle, &QPushButton::clicked, this, &BookDetailsDialog::mergeByTitle);
    // Revert shows the files' chapters for the checkbox's current state.
    connect(m_revert, &QPushButton::clicked, this, [this] { showFilesChapters(m_byFiles->isChecked()); });
    connect(m_find, &QPushButton::clicked, this, &BookDetailsDialog::findChapters);
    connect(m_load, &QPushButton::clicked, this, &BookDetailsDialog::loadChapters);
    connect(m_save, &QPushButton::clicked, this, &BookDetailsDialog::saveChapters);
    connect(pick, &QPushButton::clicked, this, &BookDetailsDialog::choosePicture);
    // This is connected after the initial selection; see showCover at the end of the constructor.
    connect(m_cover, &QComboBox::currentIndexChanged, this, &BookDetailsDialog::showCover);

    // The chapters as the details left them.
    const ChapterShape &shape = d.chapterShape;
    // Chapters that run past the book's end were placed on other files:
    // the files' own are shown instead.
    const bool givenFits = std::all_of(shape.chapters.begin(), shape.chapters.end(), [&](const Chapter &chapter) {
        // An unknown book length is treated as a fit. With a book of 3600000 ms, a chapter at
        // 3700000 does not fit.
        return form.bookMs < 0 || chapter.startMs < form.bookMs;
    });
    const bool byFiles =
        d.chaptersFromFiles || shape.source == ChapterSource::Files || shape.source == ChapterSource::ByTitle;
    {
        // The blocker keeps toggled from filling the table before the branch below chooses the
        // rows.
        const QSignalBlocker quiet(m_byFiles);
        m_byFiles->setChecked(byFiles);
    }
    // The Find dialog opens on silences unless a find earlier in this dialog chose otherwise.
    m_finding.source = ChapterSource::Silences;
    if (shape.source == ChapterSource::Given && !shape.chapters.isEmpty() && givenFits) {
        QList<Row> given;
        for (const Chapter &chapter : shape.chapters)
            given.append({chapter.startMs, chapter.title});
        showRows(given, ChapterSource::Given);
    } else {
        // Here a Given source with no chapters, or with chapters that do not fit, shows the files'
        // chapters instead.
        showFilesChapters(byFiles);
        // Since byFiles is set, the list shown has source Files, so mergeByTitle marks the merged
        // list ByTitle again.
        if (shape.source == ChapterSource::ByTitle)
            mergeByTitle();
        else if (shape.source != ChapterSource::Inputs && shape.source != ChapterSource::Files
                 && shape.source != ChapterSource::Given)
            m_source = shape.source;
    }
    showCover();
    fitToScreen(owner);
}

// Wider than it needs, for long titles, and as high as its fields and a few
// chapters take; on a screen too low for that the fields scroll.
void BookDetailsDialog::fitToScreen(const QWidget *owner)
{
    const QScreen *shownOn = owner ? owner->screen() : screen();
    // A width hint of 480 asks for 600.
    QSize wanted(sizeHint().width() * 5 / 4, sizeHint().height());
    if (shownOn)
        wanted = wanted.boundedTo(ScreenRoom(*shownOn, *this));
    // The screen's room caps the size, but the result never goes below the minimum size hint.
    resize(wanted.expandedTo(minimumSizeHint()));
}

QList<BookDetailsDialog::Row> BookDetailsDialog::filesRows(bool byFiles) const
{
    const QStringList &titles = byFiles ? m_form.fileChapters : m_form.chapters;
    const QList<qint64> &starts = byFiles ? m_form.fileChapterStartsMs : m_form.chapterStartsMs;
    QList<Row> rows;
    // The start list may be shorter than the titles, and any missing start reads as -1, unknown.
    for (qsizetype i = 0; i < titles.size(); ++i)
        rows.append({starts.value(i, -1), titles[i]});
    return rows;
}

void BookDetailsDialog::showFilesChapters(bool byFiles)
{
    showRows(filesRows(byFiles), byFiles ? ChapterSource::Files : ChapterSource::Inputs);
}

void BookDetailsDialog::showRows(QList<Row> rows, ChapterSource source)
{
    m_rows = std::move(rows);
    m_source = source;
    // The flag makes chapterEdited ignore the cellChanged signals that setItem emits.
    m_filling = true;
    m_chapters->clearContents();
    m_chapters->setRowCount(int(m_rows.size()));
    const bool known = timesKnown();
    // A ByTitle list follows the files' titles: only its shape is the user's.
    const bool titlesEditable = source != ChapterSource::ByTitle || known;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        // An unknown start shows as an empty cell.
        auto *start = new QTableWidgetItem(row.startMs < 0 ? QString() : ChapterClock(row.startMs));
        start->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The first chapter starts the book.
        if (i == 0 || !known)
            start->setFlags(start->flags() & ~Qt::ItemIsEditable);
        auto *title = new QTableWidgetItem(row.title);
        if (!titlesEditable)
            title->setFlags(title->flags() & ~Qt::ItemIsEditable);
        m_chapters->setItem(i, kStartColumn, start);
        m_chapters->setItem(i, kTitleColumn, title);
    }
    m_filling = false;
    updateButtons();
}

void BookDetailsDialog::shapeChapters(const QList<Chapter> &chapters)
{
    QList<Row> rows;
    for (const Chapter &chapter : chapters)
        rows.append({chapter.startMs, chapter.title});
    showRows(rows, ChapterSource::Given);
}

void BookDetailsDialog::chapterEdited(int row, int column)
{
    if (m_filling || row < 0 || row >= m_rows.size())
        return;
    QTableWidgetItem *item = m_chapters->item(row, column);
    if (column == kTitleColumn) {
        // Editing a title of Inputs or Files keeps that source, and details() stores the text as
        // an edited title for the file's place.
        m_rows[row].title = item->text();
        // The files' own chapters keep their titles by their files; any
        // other list becomes the user's.
        if (m_source == ChapterSource::ByTitle)
            m_source = ChapterSource::Given;
        return;
    }
    if (row == 0)
        return;
    // A start typed is kept strictly between its neighbours' starts.
    const std::optional<qint64> typed = ParseChapterTime(item->text());
    // Example: neighbours starting at 60000 and 120000 give a range of 60001 to 119999, so a typed
    // 200000 becomes 119999. Text that does not parse, or a range with no room, keeps the old
    // start, and the cell is rewritten with it.
    const qint64 low = m_rows[row - 1].startMs + 1;
    const qint64 high = endOf(row) - 1;
    if (typed && low <= high) {
        m_rows[row].startMs = std::clamp(*typed, low, high);
        m_source = ChapterSource::Given;
    }
    m_filling = true;
    // The rewrite runs under m_filling so that it does not call this handler again.
    item->setText(ChapterClock(m_rows[row].startMs));
    m_filling = false;
    updateButtons();
}

bool BookDetailsDialog::timesKnown() const
{
    // Shaping by time needs the book's length and every row's start.
    return m_form.bookMs >= 0
        && std::all_of(m_rows.begin(), m_rows.end(), [](const Row &row) { return row.startMs >= 0; });
}

QList<Chapter> BookDetailsDialog::shownChapters() const
{
    QList<Chapter> chapters;
    for (const Row &row : m_rows)
        chapters.append({row.startMs, row.title});
    return chapters;
}

QList<std::pair<int, int>> BookDetailsDialog::selectedRuns() const
{
    QList<std::pair<int, int>> runs;
    const QItemSelectionModel *selection = m_chapters->selectionModel();
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!selection->isRowSelected(row, QModelIndex()))
            continue;
        // Consecutive selected rows make one run of (first, count). Rows 1, 2, 3 and 5 give {1, 3}
        // and {5, 1}.
        if (!runs.isEmpty() && runs.last().first + runs.last().second == row)
            ++runs.last().second;
        else
            runs.append({row, 1});
    }
    return runs;
}

// Where a chapter ends: where the next starts, or the book's end.
qint64 BookDetailsDialog::endOf(int row) const
{
    // The last row ends at the book's length, which is -1 when unknown.
    return row + 1 < m_rows.size() ? m_rows[row + 1].startMs : m_form.bookMs;
}

// A chapter holds a start of the files' own chapters after its own.
bool BookDetailsDialog::splittable(int row) const
{
    const qint64 start = m_rows[row].startMs;
    const qint64 end = endOf(row);
    // The files' chapters are compared per file or per input, as the checkbox says.
    const QList<Row> own = filesRows(m_byFiles->isChecked());
    return std::any_of(own.begin(), own.end(),
                       [&](const Row &chapter) { return chapter.startMs > start && chapter.startMs < end; });
}

void BookDetailsDialog::updateButtons()
{
    // During a search, everything except the Find button, now a Stop button, is disabled.
    const bool known = timesKnown() && !m_searching;
    const bool bookKnown = m_form.bookMs >= 0 && !m_searching;
    const QList<std::pair<int, int>> runs = selectedRuns();
    // Merging needs at least one run of two or more rows.
    m_merge->setEnabled(known && std::any_of(runs.begin(), runs.end(), [](const auto &run) { return run.second > 1; }));
    m_split->setEnabled(known && std::any_of(runs.begin(), runs.end(), [&](const auto &run) {
                            for (int row = run.first; row < run.first + run.second; ++row) {
                                if (splittable(row))
                                    return true;
                            }
                            return false;
                        }));
    QStringList titles;
    for (const Row &row : std::as_const(m_rows))
        titles << row.title;
    // One per file merged by title needs no times: the join merges them.
    m_byTitle->setEnabled((known || (m_source == ChapterSource::Files && !m_searching))
                          && GroupByTitle(titles).size() < titles.size());
    // Revert is disabled when the files' own chapters are already shown.
    m_revert->setEnabled(!m_searching && m_source != ChapterSource::Inputs && m_source != ChapterSource::Files);
    // During a search, Find stays enabled so that it can stop the search.
    m_find->setEnabled(bookKnown || m_searching);
    m_load->setEnabled(bookKnown);
    m_save->setEnabled(known && !m_rows.isEmpty());
    m_byFiles->setEnabled(!m_searching);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_searching);
    // Why the times cannot be shaped, where a file's length is not known.
    for (QPushButton *button : {m_merge, m_split, m_find, m_load, m_save}) {
        // A disabled shaping button's tip gives the reason lengths are unknown, when there is one.
        const bool unknown = !m_form.unmeasured.isEmpty() && !button->isEnabled();
        button->setToolTip(unknown ? m_form.unmeasured : button->property(kUsualTip).toString());
    }
}

void BookDetailsDialog::mergeSelected()
{
    QList<std::pair<int, int>> runs = selectedRuns();
    QList<Row> rows = m_rows;
    // From the last, so that the earlier rows stay where they are.
    std::reverse(runs.begin(), runs.end());
    for (const auto &[first, count] : std::as_const(runs))
        rows.remove(first + 1, count - 1);
    showRows(rows, ChapterSource::Given);
}

void BookDetailsDialog::splitSelected()
{
    const QList<Row> own = filesRows(m_byFiles->isChecked());
    QList<Row> rows;
    const QItemSelectionModel *selection = m_chapters->selectionModel();
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row &chapter = m_rows[row];
        // Unselected rows, and selected rows with no file chapter inside them, are copied as they
        // are.
        if (!selection->isRowSelected(row, QModelIndex()) || !splittable(row)) {
            rows << chapter;
            continue;
        }
        // A chapter merged by title takes its first part's title back;
        // one the user named keeps its name.
        Row first = chapter;
        for (const Row &part : own) {
            // This compares the file part's title without its part number against the merged
            // title, collapsing whitespace.
            if (part.startMs == chapter.startMs && TitleWithoutPart(part.title) == chapter.title.simplified())
                first.title = part.title;
        }
        rows << first;
        for (const Row &part : own) {
            // The file chapters that start strictly inside the chapter become rows of their own,
            // after its first row.
            if (part.startMs > chapter.startMs && part.startMs < endOf(row))
                rows << part;
        }
    }
    showRows(rows, ChapterSource::Given);
}

void BookDetailsDialog::mergeByTitle()
{
    QStringList titles;
    for (const Row &row : std::as_const(m_rows))
        titles << row.title;
    QList<Row> rows;
    for (const TitleGroup &group : GroupByTitle(titles))
        rows.append({m_rows[group.first].startMs, group.title});
    // One per file merged by title is a choice the join makes again on
    // whatever files the list then holds; any other list is the user's.
    showRows(rows, m_source == ChapterSource::Files ? ChapterSource::ByTitle : ChapterSource::Given);
}

void BookDetailsDialog::findChapters()
{
    // A second click during a search only asks it to stop; the running call below returns later.
    if (m_searching) {
        m_stopSearch = true;
        return;
    }
    // A copy is edited so that cancelling the Find dialog keeps the last settings.
    ChapterShape how = m_finding;
    if (!m_dialogs.findChapters(this, how))
        return;
    m_finding = how;
    if (how.source == ChapterSource::Every) {
        shapeChapters(ChaptersEvery(how.intervalMs, m_form.bookMs));
        return;
    }
    const QString title = QStringLiteral("Find Chapters");
    if (!m_form.findSilences) {
        m_dialogs.message(QStringLiteral("The silences cannot be looked for here."), title);
        return;
    }
    // The window stays live meanwhile: the button stops the search, and so
    // do Cancel and the program's end.
    m_searching = true;
    m_stopSearch = false;
    m_find->setText(QStringLiteral("Stop &Finding"));
    updateButtons();
    // The call returns only when the search ends. The callback reads m_stopSearch, which the Stop
    // button and reject set while the window stays live.
    const SilencesFound found = m_form.findSilences(how.silence, [this] { return m_stopSearch; });
    m_searching = false;
    m_find->setText(kFindText);
    updateButtons();
    // Stopped by Cancel, or by the program's end: the dialog closes.
    if (m_closeAfterSearch || (found.stopped && !m_stopSearch)) {
        QDialog::reject();
        return;
    }
    // After the user's own Stop, the rows stay and the dialog stays open.
    if (found.stopped)
        return;
    if (!found.problem.isEmpty()) {
        m_dialogs.message(found.problem, title);
        return;
    }
    const QList<Chapter> chapters = ChaptersAtSilences(found.silences, m_form.bookMs);
    // A result of fewer than two chapters is treated as nothing found.
    if (chapters.size() < 2) {
        m_dialogs.message(QStringLiteral("No silence of %1 seconds or longer, quieter than %2 dB, is in the book: "
                                         "the chapters stay as they were.")
                              .arg(QString::number(how.silence.minSeconds), QString::number(how.silence.noiseDb)),
                          title);
        return;
    }
    shapeChapters(chapters);
}

void BookDetailsDialog::reject()
{
    // Closing during a search is deferred: findChapters rejects once the search returns.
    if (m_searching) {
        m_stopSearch = true;
        m_closeAfterSearch = true;
        return;
    }
    QDialog::reject();
}

void BookDetailsDialog::loadChapters()
{
    const QString title = QStringLiteral("Load Chapters");
    // The file dialog opens in the first file's folder.
    FilePlace place{QFileInfo(m_form.firstFile).path(), QString()};
    const QStringList picked = m_dialogs.openFiles(
        this, title, QStringLiteral("Chapter lists (*.txt *.cue *.TXT *.CUE);;All files (*)"), place);
    if (picked.isEmpty())
        return;
    const QString name = QFileInfo(picked.first()).fileName();
    QFile file(picked.first());
    if (!file.open(QIODevice::ReadOnly)) {
        m_dialogs.message(QStringLiteral("%1 cannot be read: %2").arg(name, file.errorString()), title);
        return;
    }
    // The loaded times are placed against the inputs' starts and the book's length. Any problem
    // rejects the whole list, and the problems are listed one per line.
    const PlacedChapters placed = PlaceChapters(ReadChapterList(file.readAll()), m_form.inputStartsMs, m_form.bookMs);
    if (!placed.ok()) {
        m_dialogs.message(QStringLiteral("The chapters of %1 cannot be taken:\r%2")
                              .arg(name, placed.problems.join(QLatin1Char('\r'))),
                          title);
        return;
    }
    shapeChapters(placed.chapters);
}

void BookDetailsDialog::saveChapters()
{
    const QString title = QStringLiteral("Save Chapters");
    const BookDetails now = details();
    // A blank title falls back to the first file's suggested title, then to "chapters" if no file
    // name can be made from it.
    const QString bookTitle = now.title.trimmed().isEmpty() ? m_form.suggested.title : now.title;
    QString stem = FileNameStem(bookTitle, QStringLiteral(".txt"));
    if (stem.isEmpty())
        stem = QStringLiteral("chapters");
    const QString suggested = QFileInfo(m_form.firstFile).dir().filePath(stem + QStringLiteral(".txt"));
    const QString path =
        m_dialogs.saveFile(this, title, QStringLiteral("Chapter lists (*.txt);;CUE sheets (*.cue)"), suggested);
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    // A CUE sheet names the book beside it: its name, as the output's kind.
    const QString book =
        chosen.completeBaseName() + QLatin1Char('.') + FormatInfo(Setting::outputFormat.get()).extension;
    const QByteArray text = chosen.suffix().compare(QLatin1String("cue"), Qt::CaseInsensitive) == 0
        ? WriteCueSheet(shownChapters(), book)
        : WriteChapterList(shownChapters());
    // QSaveFile replaces the file only on commit, so a failed write leaves any earlier file in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        m_dialogs.message(QStringLiteral("The chapters cannot be saved: %1 cannot be written: %2")
                              .arg(chosen.fileName(), file.errorString()),
                          title);
}

void BookDetailsDialog::choosePicture()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Cover Picture"), QString(),
                                     QStringLiteral("Pictures (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    if (file.isEmpty())
        return;
    // Choosing the same picture twice selects the existing item rather than adding another.
    if (m_cover->findData(file) < 0)
        m_cover->addItem(QFileInfo(file).fileName(), file);
    m_cover->setCurrentIndex(m_cover->findData(file));
}

bool BookDetailsDialog::firstHasCover() const
{
    return std::any_of(m_form.inputCovers.begin(), m_form.inputCovers.end(),
                       [&](const BookDetailsForm::Cover &cover) { return cover.path == m_form.firstFile; });
}

void BookDetailsDialog::showCover()
{
    const QString chosen = m_cover->currentData().toString();
    // The same rule as the constructor's first item: the first file when it has a cover or there
    // is no folder picture, else the folder's picture.
    const QString fallback = firstHasCover() || m_form.folderCover.isEmpty() ? m_form.firstFile : m_form.folderCover;
    const QString file = chosen.isEmpty() ? fallback : chosen;
    QPixmap picture;
    for (const BookDetailsForm::Cover &cover : std::as_const(m_form.inputCovers)) {
        // An embedded cover's bytes are used for a path that has one.
        if (cover.path == file)
            picture.loadFromData(cover.picture);
    }
    // Otherwise the path is loaded as a picture. For the first file without an embedded cover,
    // this fails and shows "No cover".
    if (picture.isNull() && !file.isEmpty())
        picture.load(file);
    if (picture.isNull()) {
        // The pixmap is cleared first because a QLabel shows either a pixmap or text.
        m_preview->setPixmap(QPixmap());
        m_preview->setText(QStringLiteral("No cover"));
    } else {
        m_preview->setPixmap(picture.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

BookDetails BookDetailsDialog::details() const
{
    // Starting from the incoming details keeps any member the dialog does not show.
    BookDetails d = m_form.details;
    // Each field's text is its user property, whichever kind of field it is.
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        d.*BookFields()[i].member = m_fields[i]->metaObject()->userProperty().read(m_fields[i]).toString();
    d.coverFile = m_cover->currentData().toString();
    d.chaptersFromFiles = m_byFiles->isChecked();
    // Only Inputs and Files fall through to the title bookkeeping; ByTitle and Given return with
    // their shape alone.
    switch (m_source) {
    case ChapterSource::Inputs:
    case ChapterSource::Files:
        d.chapterShape.source = m_source;
        d.chapterShape.chapters.clear();
        break;
    case ChapterSource::ByTitle:
        d.chapterShape.source = m_source;
        d.chapterShape.chapters.clear();
        return d;
    case ChapterSource::Given:
        d.chapterShape.source = m_source;
        d.chapterShape.chapters = shownChapters();
        return d;
    default:
        // Chapters the user did not shape here stay as they were asked for.
        return d;
    }
    // The titles shown are the user's for their chapters' files; a title
    // left blank or as the file gives it is the file's own.
    const QList<EditedChapterTitle> &places = d.chaptersFromFiles ? m_form.fileChapterPlaces : m_form.chapterPlaces;
    const auto shown = [&](const EditedChapterTitle &title) {
        return std::any_of(places.begin(), places.end(),
                           [&](const EditedChapterTitle &place) { return place.samePlace(title); });
    };
    // Earlier edits for the places shown are replaced by what the rows now say.
    d.chapterTitles.removeIf(shown);
    for (int i = 0; i < m_rows.size() && i < places.size(); ++i) {
        const QString text = m_rows[i].title;
        // A place titled "Chapter 1" stores nothing for " Chapter 1 " or a blank row; a row
        // reading "Prologue" is stored for that place.
        if (!text.trimmed().isEmpty() && text.trimmed() != places[i].title.trimmed())
            d.chapterTitles.append({places[i].path, places[i].occurrence, places[i].chapter, text});
    }
    return d;
}
