/*
 * Builds the Find Chapters dialog from a ChapterShape and reads the user's choice back into one.
 * The constructor fills the silence choice (least length in seconds, level in dB) and the
 * every-so-many-minutes choice from the shape given, and enables only the fields of the checked
 * choice. how() starts from a copy of that shape and overwrites its source, silence settings and
 * interval, so its other fields pass through unchanged.
 */
#include "window/FindChaptersDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qint64 kMinuteMs = 60000;
constexpr int kDefaultMinutes = 10;

} // namespace

FindChaptersDialog::FindChaptersDialog(const ChapterShape &how, QWidget *owner) : QDialog(owner), m_how(how)
{
    setObjectName(QStringLiteral("FindChaptersDialog"));
    setWindowTitle(QStringLiteral("Find Chapters"));
    m_atSilences = new QRadioButton(QStringLiteral("At &silences"));
    m_atSilences->setObjectName(QStringLiteral("AtSilencesChoice"));
    m_seconds = new QDoubleSpinBox;
    m_seconds->setObjectName(QStringLiteral("SilenceSecondsField"));
    // The ranges clamp the values shown: a stored 0.05 s shows as 0.1 s, and a level is rounded to
    // whole dB before it is held to -90..-10.
    m_seconds->setRange(0.1, 60);
    m_seconds->setDecimals(1);
    m_seconds->setSingleStep(0.5);
    m_seconds->setSuffix(QStringLiteral(" s"));
    m_seconds->setValue(how.silence.minSeconds);
    m_level = new QSpinBox;
    m_level->setObjectName(QStringLiteral("SilenceLevelField"));
    m_level->setRange(-90, -10);
    m_level->setSuffix(QStringLiteral(" dB"));
    m_level->setValue(int(std::lround(how.silence.noiseDb)));
    m_every = new QRadioButton(QStringLiteral("&Every"));
    m_every->setObjectName(QStringLiteral("EveryChoice"));
    m_minutes = new QSpinBox;
    m_minutes->setObjectName(QStringLiteral("EveryMinutesField"));
    m_minutes->setRange(1, 600);
    m_minutes->setSuffix(QStringLiteral(" minutes"));
    // An interval under a minute, including none, shows the default of 10 minutes; otherwise it
    // shows whole minutes, so 150000 ms shows as 2.
    m_minutes->setValue(how.intervalMs >= kMinuteMs ? int(how.intervalMs / kMinuteMs) : kDefaultMinutes);
    (how.source == ChapterSource::Every ? m_every : m_atSilences)->setChecked(true);

    auto *silence = new QFormLayout;
    silence->addRow(QStringLiteral("At &least:"), m_seconds);
    silence->addRow(QStringLiteral("&Quieter than:"), m_level);
    // Indents the silence fields under their radio button.
    silence->setContentsMargins(24, 0, 0, 0);
    auto *every = new QFormLayout;
    every->addRow(m_every, m_minutes);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_atSilences);
    layout->addLayout(silence);
    layout->addLayout(every);
    layout->addWidget(buttons);

    const auto enable = [this] {
        m_seconds->setEnabled(m_atSilences->isChecked());
        m_level->setEnabled(m_atSilences->isChecked());
        m_minutes->setEnabled(m_every->isChecked());
    };
    // One toggled signal is enough: both radio buttons share this parent and are auto-exclusive,
    // so a change to either one toggles m_atSilences.
    connect(m_atSilences, &QRadioButton::toggled, this, enable);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the first enabled state, because setChecked ran before the connection existed.
    enable();
}

ChapterShape FindChaptersDialog::how() const
{
    ChapterShape how = m_how;
    // Every field is written back whichever choice is checked, so the choice not taken keeps the
    // values its fields show.
    how.source = m_every->isChecked() ? ChapterSource::Every : ChapterSource::Silences;
    how.silence.minSeconds = m_seconds->value();
    how.silence.noiseDb = m_level->value();
    how.intervalMs = m_minutes->value() * kMinuteMs;
    return how;
}
