#pragma once

class Form1;

// Placeholder until the feature lands.
class JoinCommand
{
public:
    explicit JoinCommand(Form1 &form) : m_form(form) {}

    void PushButton2_Click() {}

private:
    [[maybe_unused]] Form1 &m_form;
};
