#pragma once

#include <QString>
#include <stdexcept>

// A failure inside a handler: what went wrong, in the system's words, and a
// number that callers may branch on (errno values, or the numbers below).
class AppError : public std::runtime_error
{
public:
    // Numbers that handlers treat specially.
    enum : int {
        PermissionDenied = 70,
        PathNotFound = 76,
        FileNotFound = 53,
        General = 5,
    };

    explicit AppError(const QString &description, int number = General);

    QString description() const { return m_description; }
    int number() const { return m_number; }

    // What a missing name meant: a path to work with, or the file of a
    // program to start (whose absence is "file not found").
    enum class Subject { Path, ProgramFile };
    // The one map from errno values to the numbers above (General where none
    // fits).
    static int numberForErrno(int err, Subject subject = Subject::Path);
    // An errno value in the C library's words ("No such file or directory").
    static QString errnoText(int err);
    // From an errno value: the C library's message, mapped to the numbers above
    // where one fits, optionally preceded by what was being done.
    static AppError fromErrno(int err, const QString &what = QString());

private:
    QString m_description;
    int m_number;
};
