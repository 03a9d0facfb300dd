#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QStringList>

class Dialogs;
class Environment;
class Form1;
class ProgramLife;
class ShelfWindow;

// The program's top-level window: a menu bar above Form1. It opens at the
// size the user left it (the designed size at first, and never less), within
// the room its screen has, and carries Form1's caption and icon.
class QActionGroup;
class QMenu;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(Dialogs &dialogs, Environment &environment, ProgramLife &life, QWidget *parent = nullptr);
    ~MainWindow() override;

    Form1 &form() const { return *m_form; }
    void setVisible(bool visible) override;
    // The form's load sequence, run once before the window is shown.
    void load();
    // Files and folders given at start-up, added as if dropped.
    void addStartupArguments(const QStringList &arguments);
    // Those of a later start of the program: the window comes to the front
    // and adds them, once no dialog of its own waits for an answer (one
    // that asks about earlier files is not interrupted), in the order given.
    void addLaterStartPaths(const QStringList &paths);

    // "Help" > "About Marrowtune".
    void about();
    // "Output" > "Make Books from Folders…": a folder picked, its books listed
    // in a window of their own.
    void makeBooks();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitToScreen();
    void buildMenus();
    QActionGroup *buildJobsMenu(QMenu *output);
    void saveSize();
    void addWaitingPaths();

    Dialogs &m_dialogs;
    const Environment &m_environment;
    ProgramLife &m_life;
    Form1 *m_form = nullptr;
    QPointer<ShelfWindow> m_shelf;
    QTimer m_saveSize;
    bool m_fitted = false;
    // A later start's paths that wait for a dialog to close.
    QStringList m_laterPaths;
    QTimer m_addLater;
};
