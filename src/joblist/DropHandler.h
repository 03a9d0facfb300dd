#pragma once

#include <QStringList>

struct ListContext;
struct SkippedFiles;

// Files and folders dropped onto the job list, and those given at start-up.
class DropHandler
{
public:
    explicit DropHandler(ListContext &context) : m_context(context) {}

    // Appends each path's items before the next path is examined.
    void drop(const QStringList &paths);

    // Command-line arguments: appended after the load sequence by the drop rules.
    void dropArguments(const QStringList &arguments);

private:
    // Appends each path's items; returns how many, with what the folder
    // rules left out in skipped.
    int add(const QStringList &paths, SkippedFiles &skipped);

    ListContext &m_context;
};
