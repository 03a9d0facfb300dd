#pragma once

#include <QCursor>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class Dialogs;
class Environment;
class JobListModel;
class JobListView;
class PointerState;
class ProgramLife;
class ProgressBar;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class DragReorder;
class DropHandler;
class BookDetailsCommand;
class FileDialogAdder;
class FolderAdder;
class ItemLengths;
class JoinCommand;
class ListEditing;
class OutputFolder;
class SampleFiles;
class StatusNote;
struct ListContext;

// The main window. It lays out the controls and hands each event to the
// small class that does the work, each given the narrow context it needs.
// Tests reach the controls by their object names.
class Form1 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int MousePointer READ mousePointer WRITE setMousePointer)

public:
    Form1(Dialogs &dialogs, Environment &environment, ProgramLife &life, QWidget *parent = nullptr);
    ~Form1() override;

    // The load sequence; run once before the window is shown.
    void Form_Load();
    // Files and folders given at start-up ("Open With"), added as if dropped.
    void addStartupArguments(const QStringList &arguments);

    int mousePointer() const;
    void setMousePointer(int value);
    bool isBusy() const;

    // The custom pointer picture shown for pointer value 99.
    void setMouseIcon(const QCursor &cursor);
    bool hasMouseIcon() const { return m_hasMouseIcon; }

    // The output folder as the user typed it, as a folder path (OutputFolderPath).
    QString outputFolder() const;

    // The designed client area in pixels, the least size at scale 1.
    QSize designedSize() const;
    // Draws the whole form at scale times its designed size and text, for a
    // screen too small for it; 1 is the design.
    void setScale(qreal scale);

public slots:
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton9_Click();
    // Opens the samples folder in the file manager, or says where it is.
    void openSamplesFolder();
    // Output > "Book Details…".
    void bookDetails();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A control's designed place in twips and what it takes of a larger
    // window's extra width and height, in pixels.
    struct Place
    {
        QWidget *widget;
        QRect twips;
        int moveX, growX, moveY, growY;
    };

    void buildControls();
    QList<Place> places(const QSize &extra) const;
    void placeControls();
    void fitCaptions();
    // Twips at the form's scale, in pixels.
    int px(int twips) const;
    // The count and total length beside the list.
    void showListTotal();
    void wireHandlers();
    void applyPointer(int value);
    void pointerMovedOverPlainArea();
    void pointerMovedOverButton();

    Dialogs &m_dialogs;
    Environment &m_environment;
    ProgramLife &m_life;
    PointerState *m_pointer = nullptr;
    JobListModel *m_jobList = nullptr;

    JobListView *ListView1 = nullptr;
    QLabel *ListTotal = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton5 = nullptr;
    QPushButton *PushButton6 = nullptr;
    QPushButton *PushButton7 = nullptr;
    QPushButton *PushButton9 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLineEdit *Text1 = nullptr;
    ProgressBar *ProgressBar1 = nullptr;
    qreal m_scale = 1.0;

    QCursor m_mouseIcon;
    bool m_hasMouseIcon = false;
    // Cursors of their own that widgets had before the busy state covered them.
    QHash<QWidget *, QCursor> m_savedCursors;
    bool m_busyCursorShown = false;

    std::unique_ptr<ListContext> m_listContext;
    std::unique_ptr<ListEditing> m_editing;
    std::unique_ptr<FileDialogAdder> m_fileAdder;
    std::unique_ptr<OutputFolder> m_outputFolder;
    std::unique_ptr<FolderAdder> m_folderAdder;
    BookDetailsCommand *m_book = nullptr;
    JoinCommand *m_join = nullptr;
    StatusNote *m_note = nullptr;
    ItemLengths *m_lengths = nullptr;
    QTimer m_totalTimer;
    std::unique_ptr<SampleFiles> m_samples;
    std::unique_ptr<DropHandler> m_drop;
    std::unique_ptr<DragReorder> m_drag;
};
