// The window as users see it whatever their fonts and screen: every caption
// whole, the window and the Book Details dialog within the screen. ctest runs
// it with fonts of its own (DejaVu alone, as on a plain Debian, or with
// Liberation) and on a screen of its own (a laptop's, and the same at twice
// the scale), each run naming the family the window's text should come out in.
#include "base/BookDetails.h"
#include "base/ProgramLife.h"
#include "base/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedEnvironment.h"
#include "support/TestEnv.h"
#include "window/BookDetailsDialog.h"
#include "window/Form1.h"
#include "window/MainWindow.h"
#include "window/PictureButton.h"
#include "window/ProgressBar.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

namespace {

QString WithoutMnemonics(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The room the style leaves for a button's caption, as it draws it.
QRect CaptionRoom(const QPushButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = button.rect();
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

// Each button's caption in full: on one line, or for a picture button
// wrapped between words below its picture.
void VerifyCaptionsWhole(const QWidget &form)
{
    for (const QPushButton *button : form.findChildren<QPushButton *>()) {
        const QRect room = CaptionRoom(*button);
        const QFontMetrics metrics(button->font());
        const QString text = WithoutMnemonics(button->text());
        const QString what = QStringLiteral("%1 \"%2\" in %3 %4 pt, room %5 x %6")
                                 .arg(button->objectName(), text, QFontInfo(button->font()).family())
                                 .arg(button->font().pointSizeF())
                                 .arg(room.width())
                                 .arg(room.height());
        if (qobject_cast<const PictureButton *>(button)) {
            const QRect lines = metrics.boundingRect(room, Qt::AlignHCenter | Qt::TextWordWrap, text);
            QVERIFY2(lines.width() <= room.width(), qPrintable(what));
            QVERIFY2(button->iconSize().height() + lines.height() <= room.height(), qPrintable(what));
        } else {
            QVERIFY2(metrics.horizontalAdvance(text) <= room.width(), qPrintable(what));
            QVERIFY2(metrics.height() <= room.height(), qPrintable(what));
        }
    }
    // The frame's title and the bar's caption, with room for the frame's corners.
    const auto *frame = form.findChild<QGroupBox *>(QStringLiteral("Frame3"));
    QVERIFY(QFontMetrics(frame->font()).horizontalAdvance(frame->title()) + 32 <= frame->width());
    const auto *bar = form.findChild<ProgressBar *>(QStringLiteral("ProgressBar1"));
    QVERIFY(QFontMetrics(bar->font()).horizontalAdvance(bar->caption()) + 32 <= bar->width());
}

void VerifyWithinScreen(const QWidget &window)
{
    const QRect available = window.screen()->availableGeometry();
    const QString what = QStringLiteral("%1: %2,%3 %4 x %5 on %6 x %7")
                             .arg(window.objectName())
                             .arg(window.frameGeometry().x())
                             .arg(window.frameGeometry().y())
                             .arg(window.frameGeometry().width())
                             .arg(window.frameGeometry().height())
                             .arg(available.width())
                             .arg(available.height());
    QVERIFY2(available.contains(window.frameGeometry()), qPrintable(what));
}

} // namespace

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fontTheSystemHas();
    void captionsWhole_data();
    void captionsWhole();
    void rememberedSizeWithinScreen_data();
    void rememberedSizeWithinScreen();
    void bookDetailsWithinScreen();

private:
    ScriptedDialogs m_dialogs;
    ScriptedEnvironment m_environment;
    ProgramLife m_life;
};

void TestLook::init()
{
    TestEnv::resetSettings();
}

void TestLook::cleanup()
{
    // The skin is the whole application's.
    qApp->setStyleSheet(QString());
    QVERIFY(m_dialogs.shown.isEmpty());
}

// The window asks for a family the system has, not one the font matcher
// replaces as it likes.
void TestLook::fontTheSystemHas()
{
    const QString expected = qEnvironmentVariable("MARROWTUNE_TEST_FONT_FAMILY");
    QVERIFY2(!expected.isEmpty(), "run by ctest, which names the family its fonts give");
    MainWindow window(m_dialogs, m_environment, m_life);
    const QStringList families = QFontDatabase::families();
    for (const QWidget *widget : window.form().findChildren<QWidget *>()) {
        QVERIFY2(families.contains(widget->font().family()), qPrintable(widget->font().family()));
        QCOMPARE(QFontInfo(widget->font()).family(), expected);
    }
}

void TestLook::captionsWhole_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("plain") << false;
    QTest::newRow("skinned") << true;
}

// At the window's least size, which a larger window only widens.
void TestLook::captionsWhole()
{
    QFETCH(bool, skinned);
    MainWindow window(m_dialogs, m_environment, m_life);
    if (skinned) {
        window.load();
        QVERIFY(!qApp->styleSheet().isEmpty());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.form().size(), window.form().minimumSize());
    VerifyCaptionsWhole(window.form());
    // The focused button is drawn with a border of its own.
    window.form().findChild<QPushButton *>(QStringLiteral("PushButton5"))->setFocus();
    VerifyCaptionsWhole(window.form());
}

void TestLook::rememberedSizeWithinScreen_data()
{
    QTest::addColumn<QSize>("remembered"); // invalid: none
    QTest::newRow("first run") << QSize();
    QTest::newRow("left larger than this screen") << QSize(2000, 1300);
    QTest::newRow("left wider only") << QSize(3000, 420);
    QTest::newRow("fits a laptop at its own scale") << QSize(700, 480);
}

void TestLook::rememberedSizeWithinScreen()
{
    QFETCH(QSize, remembered);
    if (remembered.isValid())
        Setting::windowSize.set(remembered);
    MainWindow window(m_dialogs, m_environment, m_life);
    window.setObjectName(QStringLiteral("MainWindow"));
    window.load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    VerifyWithinScreen(window);
    VerifyCaptionsWhole(window.form());
    // A size the screen has room for is kept as it was left.
    const QSize room = window.screen()->availableGeometry().size() - QSize(100, 100);
    if (remembered.isValid() && remembered.width() <= room.width() && remembered.height() <= room.height())
        QCOMPARE(window.size(), remembered);
}

// The dialog's fields scroll where the screen is too low for them; where
// there is room, nothing scrolls.
void TestLook::bookDetailsWithinScreen()
{
    BookDetailsForm form;
    form.suggested.title = QStringLiteral("A Long Walk");
    for (int i = 1; i <= 40; ++i)
        form.chapters << QStringLiteral("Chapter %1").arg(i);
    form.fileChapters = form.chapters;
    BookDetailsDialog dialog(form, m_dialogs, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    VerifyWithinScreen(dialog);

    auto *fields = dialog.findChild<QScrollArea *>(QStringLiteral("BookFields"));
    QVERIFY(fields);
    const int whole = fields->widget()->sizeHint().height();
    const QRect available = dialog.screen()->availableGeometry();
    if (fields->verticalScrollBar()->isVisible()) {
        // Only on a screen too low for them, and every field can be reached.
        QVERIFY2(dialog.sizeHint().height() > available.height(), qPrintable(QString::number(available.height())));
        fields->ensureWidgetVisible(dialog.findChild<QWidget *>(QStringLiteral("CoverPreview")));
        QVERIFY(fields->verticalScrollBar()->value() > 0);
    } else {
        QVERIFY(fields->viewport()->height() >= whole);
    }
    // The chapters keep room for a few lines.
    auto *chapters = dialog.findChild<QWidget *>(QStringLiteral("ChapterList"));
    QVERIFY2(chapters->height() >= 3 * chapters->fontMetrics().height(),
             qPrintable(QString::number(chapters->height())));
}

MARROWTUNE_TEST_MAIN(TestLook)
#include "tst_look.moc"
