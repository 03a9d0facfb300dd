#pragma once

#include <QProgressBar>

// ProgressBar1: range 0..100 with a text of its own, shown exactly as set
// (no "%" placeholders). The value is a real number; values outside the range
// are kept as set and shown as an empty or a full bar.
class ProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget *parent = nullptr);

    QString text() const override { return m_caption; }
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    void setProgress(double value);
    double progress() const { return m_progress; }

private:
    QString m_caption;
    double m_progress = 0.0;
};
