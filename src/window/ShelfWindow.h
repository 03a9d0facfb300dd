#pragma once

#include "join/ShelfRun.h"

#include <QDialog>

#include <memory>

class Dialogs;
class Environment;
class ProgramLife;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// What making books needs of the program: its dialogs, its environment (the
// audio checker), its life (closing during a run asks first) and the output
// folder the user typed, for books put together in one folder.
struct ShelfContext
{
    Dialogs &dialogs;
    const Environment &environment;
    ProgramLife &life;
    std::function<QString()> outputFolder;
};

// "Make Books from Folders": the books found below a folder, one row each
// (title, author, files, length, cover, what became of it), each ticked to
// be made; the format and where the books go; Make Books, which turns into
// Stop while they are made; and at the end how many were made, already
// there or failed. A window of its own beside the main one.
class ShelfWindow : public QDialog
{
    Q_OBJECT

public:
    ShelfWindow(const ShelfContext &context, QWidget *parent = nullptr);
    ~ShelfWindow() override;

    // Finds the books below root and lists them.
    void load(const QString &root);
    // Makes the ticked books (the "Make Books" button), or stops them.
    void makeBooks();
    bool running() const { return m_running; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void showBooks(const QList<ShelfItem> &books);
    ShelfOptions options() const;

    ShelfContext m_context;
    QList<ShelfItem> m_books;
    QLabel *m_found;
    QTableWidget *m_table;
    QComboBox *m_format;
    QComboBox *m_place;
    QPushButton *m_start;
    QLabel *m_report;
    bool m_running = false;
    bool m_stop = false;
    bool m_closeAfter = false;
};
