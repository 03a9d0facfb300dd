#pragma once

#include <QStringList>

class Form1;

// Placeholder until the feature lands.
class DropHandler
{
public:
    explicit DropHandler(Form1 &form) : m_form(form) {}

    void drop(const QStringList &) {}

private:
    [[maybe_unused]] Form1 &m_form;
};
