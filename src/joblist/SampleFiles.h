#pragma once

class Form1;

// Placeholder until the feature lands.
class SampleFiles
{
public:
    explicit SampleFiles(Form1 &form) : m_form(form) {}

    void PushButton7_Click() {}

private:
    [[maybe_unused]] Form1 &m_form;
};
