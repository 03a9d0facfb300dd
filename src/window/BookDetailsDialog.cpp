#include "window/BookDetailsDialog.h"

#include "base/BookFields.h"
#include "window/ScreenRoom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPreviewSide = 128;

// A row's field: the user's value, and what the first file suggests where
// it is blank.
QWidget *Field(const BookFieldInfo &row, const BookDetailsForm &form)
{
    const QString &value = form.details.*row.member;
    const QString &suggested = form.suggested.*row.member;
    QWidget *field = nullptr;
    if (row.multiLine) {
        auto *text = new QPlainTextEdit(value);
        text->setPlaceholderText(suggested);
        text->setTabChangesFocus(true);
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
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    QSize sizeHint() const override { return widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0); }
    QSize minimumSizeHint() const override
    {
        return QSize(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
                     widget()->fontMetrics().height() * 4);
    }
};

} // namespace

BookDetailsDialog::BookDetailsDialog(const BookDetailsForm &form, QWidget *owner) : QDialog(owner), m_form(form)
{
    setObjectName(QStringLiteral("BookDetailsDialog"));
    setWindowTitle(QStringLiteral("Book Details"));
    const BookDetails &d = form.details;
    for (const BookFieldInfo &row : BookFields())
        m_fields << Field(row, form);

    // The cover: the first file's (else the folder's picture), any file's,
    // the folder's picture, or a picture of the user's.
    m_cover = new QComboBox;
    m_cover->setObjectName(QStringLiteral("CoverChoice"));
    const QString folderPicture =
        QStringLiteral("The folder's picture, %1").arg(QFileInfo(form.folderCover).fileName());
    const bool byFolder = !form.folderCover.isEmpty() && !firstHasCover();
    m_cover->addItem(byFolder ? folderPicture : QStringLiteral("The first file's cover"), QString());
    for (const BookDetailsForm::Cover &cover : std::as_const(form.inputCovers))
        m_cover->addItem(QStringLiteral("The cover of %1").arg(QFileInfo(cover.path).fileName()), cover.path);
    if (!form.folderCover.isEmpty() && !byFolder)
        m_cover->addItem(folderPicture, form.folderCover);
    if (!d.coverFile.isEmpty()) {
        if (m_cover->findData(d.coverFile) < 0)
            m_cover->addItem(QFileInfo(d.coverFile).fileName(), d.coverFile);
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
    m_byFiles->setChecked(d.chaptersFromFiles);
    m_chapters = new QListWidget;
    m_chapters->setObjectName(QStringLiteral("ChapterList"));
    m_chapters->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::SelectedClicked);
    auto *chapterNote = new QLabel(QStringLiteral("C&hapters (an .m4b's; double-click a title to edit it):"));
    chapterNote->setBuddy(m_chapters);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new FieldsArea(fields));
    layout->addWidget(chapterNote);
    layout->addWidget(m_byFiles);
    layout->addWidget(m_chapters, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_byFiles, &QCheckBox::toggled, this, &BookDetailsDialog::showChapters);
    connect(pick, &QPushButton::clicked, this, &BookDetailsDialog::choosePicture);
    connect(m_cover, &QComboBox::currentIndexChanged, this, &BookDetailsDialog::showCover);
    showChapters(d.chaptersFromFiles);
    showCover();
    fitToScreen(owner);
}

// Wider than it needs, for long titles, and as high as its fields and a few
// chapters take; on a screen too low for that the fields scroll.
void BookDetailsDialog::fitToScreen(const QWidget *owner)
{
    const QScreen *shownOn = owner ? owner->screen() : screen();
    QSize wanted(sizeHint().width() * 5 / 4, sizeHint().height());
    if (shownOn)
        wanted = wanted.boundedTo(ScreenRoom(*shownOn, *this));
    resize(wanted.expandedTo(minimumSizeHint()));
}

void BookDetailsDialog::showChapters(bool byFiles)
{
    m_chapters->clear();
    for (const QString &title : byFiles ? m_form.fileChapters : m_form.chapters) {
        auto *item = new QListWidgetItem(title, m_chapters);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void BookDetailsDialog::choosePicture()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Cover Picture"), QString(),
                                     QStringLiteral("Pictures (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    if (file.isEmpty())
        return;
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
    const QString fallback = firstHasCover() || m_form.folderCover.isEmpty() ? m_form.firstFile : m_form.folderCover;
    const QString file = chosen.isEmpty() ? fallback : chosen;
    QPixmap picture;
    for (const BookDetailsForm::Cover &cover : std::as_const(m_form.inputCovers)) {
        if (cover.path == file)
            picture.loadFromData(cover.picture);
    }
    if (picture.isNull() && !file.isEmpty())
        picture.load(file);
    if (picture.isNull()) {
        m_preview->setPixmap(QPixmap());
        m_preview->setText(QStringLiteral("No cover"));
    } else {
        m_preview->setPixmap(picture.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

BookDetails BookDetailsDialog::details() const
{
    BookDetails d = m_form.details;
    // Each field's text is its user property, whichever kind of field it is.
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        d.*BookFields()[i].member = m_fields[i]->metaObject()->userProperty().read(m_fields[i]).toString();
    d.coverFile = m_cover->currentData().toString();
    d.chaptersFromFiles = m_byFiles->isChecked();
    // The titles shown are the user's for their chapters' files; a title
    // left blank or as the file gives it is the file's own.
    const QList<EditedChapterTitle> &places = d.chaptersFromFiles ? m_form.fileChapterPlaces : m_form.chapterPlaces;
    const auto shown = [&](const EditedChapterTitle &title) {
        return std::any_of(places.begin(), places.end(),
                           [&](const EditedChapterTitle &place) { return place.samePlace(title); });
    };
    d.chapterTitles.removeIf(shown);
    for (int i = 0; i < m_chapters->count() && i < places.size(); ++i) {
        const QString text = m_chapters->item(i)->text();
        if (!text.trimmed().isEmpty() && text.trimmed() != places[i].title.trimmed())
            d.chapterTitles.append({places[i].path, places[i].occurrence, places[i].chapter, text});
    }
    return d;
}
