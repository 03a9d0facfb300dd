#pragma once

class Form1;

// Placeholder until the feature lands.
class FolderAdder
{
public:
    explicit FolderAdder(Form1 &form) : m_form(form) {}

    void PushButton4_Click() {}

private:
    [[maybe_unused]] Form1 &m_form;
};
