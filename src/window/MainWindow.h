#pragma once

#include <QMainWindow>
#include <QStringList>

class Dialogs;
class Environment;
class Form1;
class ProgramLife;

// The program's top-level window: a menu bar above Form1, which keeps its
// designed size and layout below it. It carries Form1's caption and icon.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(Dialogs &dialogs, Environment &environment, ProgramLife &life, QWidget *parent = nullptr);
    ~MainWindow() override;

    Form1 &form() const { return *m_form; }
    // The form's load sequence, run once before the window is shown.
    void load();
    // Files and folders given at start-up, added as if dropped.
    void addStartupArguments(const QStringList &arguments);

    // "Help" > "About Marrowtune".
    void about();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();

    Dialogs &m_dialogs;
    const Environment &m_environment;
    Form1 *m_form = nullptr;
};
