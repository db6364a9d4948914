/*
 * Shows the self-tests of one drive, drawing on two sources: the live status held by the shared
 * SelfTestMonitor and the newest test stored in the history. The monitor signals by serial number,
 * and each handler here drops signals for other drives before acting. A changed status goes
 * through show(), a newly recorded test through loadRecorded(), and both end in showLastResult(),
 * where the stored test takes precedence over the drive's log. The Start and Abort buttons only
 * call the monitor; the widgets change when it signals back.
 */
#include "self_test_section.h"

#include "history/history_writer.h"
#include "self_test_monitor.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace screens {
namespace {

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// The drive's own wording is used only when the result is known and the wording is not empty;
// otherwise a word is made from the result and its code.
QString entryResultText(const SelfTestLogEntry &entry)
{
    if (entry.result == SelfTestResult::Unknown || entry.resultText.isEmpty())
        return selfTestResultWord(entry.result, entry.code);
    return entry.resultText;
}

} // namespace

// The section is made without a parent, so the caller must place it in a layout or delete it. The
// serial number is required because the monitor's signals are matched by it.
SelfTestSection *SelfTestSection::create(history::HistoryWriter &history, const QString &driveKey)
{
    const history::DriveIdentity drive = history::identityOfKey(driveKey);
    if (drive.serial.isEmpty() || !driveSelfTests().available())
        return nullptr;
    return new SelfTestSection(history, drive);
}

// The writer is kept by reference and used on later clicks and reloads, so it must outlive the
// section.
SelfTestSection::SelfTestSection(history::HistoryWriter &history, history::DriveIdentity drive, QWidget *parent)
    : QGroupBox(kSelfTestTitle, parent)
    , m_history(history)
    , m_drive(std::move(drive))
{
    setObjectName(QStringLiteral("selfTestSection"));
    auto *layout = new QVBoxLayout(this);
    m_last = new QLabel(QStringLiteral("No self-test recorded yet"));
    m_last->setObjectName(QStringLiteral("selfTestLastResult"));
    layout->addWidget(m_last);

    auto *row = new QHBoxLayout;
    SelfTestMonitor &monitor = SelfTestMonitor::instance();
    for (SelfTestKind kind : kSelfTestKinds) {
        auto *button = new QPushButton(capitalized(selfTestKindName(static_cast<int>(kind))));
        button->setObjectName(QStringLiteral("selfTestStart_") + selfTestKindName(static_cast<int>(kind)));
        // In a dialog, Qt makes push buttons auto-default, and Enter could then start a test.
        button->setAutoDefault(false);
        // Hidden until show() learns from a status which tests the drive offers.
        button->setVisible(false);
        connect(button, &QPushButton::clicked, this,
            [this, kind] { SelfTestMonitor::instance().start(m_drive, kind, &m_history); });
        row->addWidget(button);
        // Keyed by the kind as an integer; show() and startButton() rely on the same cast.
        m_startButtons.insert(static_cast<int>(kind), button);
    }
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("selfTestProgress"));
    m_progress->setRange(0, 100);
    m_progress->setVisible(false);
    row->addWidget(m_progress, 1);
    m_abort = new QPushButton(QStringLiteral("Abort"));
    m_abort->setObjectName(QStringLiteral("selfTestAbort"));
    m_abort->setAutoDefault(false);
    m_abort->setVisible(false);
    connect(m_abort, &QPushButton::clicked, this, [this] { SelfTestMonitor::instance().abort(m_drive, &m_history); });
    row->addWidget(m_abort);
    row->addStretch();
    layout->addLayout(row);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("selfTestMessage"));
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    layout->addWidget(m_message);

    m_log = new QTableWidget(0, 4);
    m_log->setObjectName(QStringLiteral("selfTestLog"));
    m_log->setHorizontalHeaderLabels({ QStringLiteral("Type"), QStringLiteral("Result"),
        QStringLiteral("Power-on hours"), QStringLiteral("First failing LBA") });
    m_log->verticalHeader()->setVisible(false);
    m_log->horizontalHeader()->setStretchLastSection(true);
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setMaximumHeight(140);
    layout->addWidget(m_log);

    connect(&monitor, &SelfTestMonitor::changed, this, [this](const QString &serial) {
        if (serial != m_drive.serial)
            return;
        // The signal carries only the serial number, so the status is fetched here; if there is
        // none, the view stays as it was.
        if (auto status = SelfTestMonitor::instance().status(serial))
            show(*status);
    });
    connect(&monitor, &SelfTestMonitor::refused, this, [this](const QString &serial, const QString &why) {
        if (serial != m_drive.serial)
            return;
        // This text stays until show() meets a state that replaces or hides it; an idle status
        // leaves it standing.
        m_message->setText(QStringLiteral("The self-test was refused: ") + why);
        m_message->setVisible(true);
        Q_EMIT updated();
    });
    connect(&monitor, &SelfTestMonitor::recorded, this, [this](const QString &serial) {
        if (serial == m_drive.serial)
            loadRecorded();
    });

    // A status that is already known is shown at once. watch() comes last, when the connections
    // exist, so no signal it causes is missed.
    if (auto status = monitor.status(m_drive.serial))
        show(*status);
    loadRecorded();
    monitor.watch(m_drive, &m_history);
}

void SelfTestSection::loadRecorded()
{
    // Shared by both callbacks, as this function's locals may be gone when they run. The first
    // uses copies only and never touches the section; the second checks that the section still
    // exists.
    auto last = std::make_shared<std::optional<history::SelfTestRecord>>();
    const QString key = m_drive.key();
    QPointer<SelfTestSection> self(this);
    m_history.withStore(
        [last, key](history::HistoryStore &store) {
            const QList<history::SelfTestRecord> tests = store.selfTests(key);
            // The first record is taken as the last test, so the list has to come newest first.
            if (!tests.isEmpty())
                *last = tests.constFirst();
        },
        [self, last] {
            if (!self)
                return;
            // Assigned even when nothing was found, so that showLastResult() falls back to the
            // drive's log.
            self->m_lastRecorded = *last;
            self->showLastResult();
            Q_EMIT self->updated();
        });
}

// With neither a stored test nor a log entry, the label keeps the text it had.
void SelfTestSection::showLastResult()
{
    if (m_lastRecorded) {
        const history::SelfTestRecord &test = *m_lastRecorded;
        m_last->setText(QStringLiteral("Last: %1 test %2, %3")
                            .arg(test.kind, test.result,
                                QLocale().toString(QDateTime::fromMSecsSinceEpoch(test.time), QLocale::ShortFormat)));
        return;
    }
    if (m_status && !m_status->log.isEmpty()) {
        const SelfTestLogEntry &entry = m_status->log.constFirst();
        QString text = QStringLiteral("Last: %1, %2").arg(entry.typeText, entryResultText(entry));
        if (entry.powerOnHours)
            text += QStringLiteral(" at %1 power-on hours").arg(*entry.powerOnHours);
        m_last->setText(text);
    }
}

void SelfTestSection::show(const SelfTestStatus &status)
{
    // Stored before anything else, because showLastResult() below reads the log from m_status.
    m_status = status;
    const bool running = status.state == SelfTestStatus::State::InProgress;
    const bool busy = SelfTestMonitor::instance().isBusy(m_drive.serial);
    for (auto it = m_startButtons.constBegin(); it != m_startButtons.constEnd(); ++it) {
        // What the drive offers decides visibility, the current state only enabling, so offered
        // buttons stay in view, greyed, during a test.
        it.value()->setVisible(status.offers(static_cast<SelfTestKind>(it.key())));
        it.value()->setEnabled(!running && !busy);
    }
    m_progress->setVisible(running);
    m_abort->setVisible(running);
    m_abort->setEnabled(!busy);
    if (running) {
        // The drive reports what is left, the bar shows what is done: 70 left sets the bar to 30
        // and reads "70% remaining". Without a figure, 100 is assumed, giving an empty bar and
        // "starting".
        const int remaining = status.percentRemaining.value_or(100);
        m_progress->setValue(100 - remaining);
        m_progress->setFormat(
            status.percentRemaining ? QStringLiteral("%1% remaining").arg(remaining) : QStringLiteral("starting"));
    }
    if (status.state == SelfTestStatus::State::Unavailable) {
        m_message->setText(status.message);
        m_message->setVisible(true);
    } else if (status.state == SelfTestStatus::State::Asleep) {
        m_message->setText(QStringLiteral("The drive is asleep; it is not woken to be asked."));
        m_message->setVisible(true);
    } else if (running) {
        m_message->setVisible(false);
    }

    // Shrinking the count drops surplus rows; in the rows that stay, setItem() deletes the old
    // cell and takes ownership of the new one.
    m_log->setRowCount(static_cast<int>(status.log.size()));
    for (int i = 0; i < status.log.size(); ++i) {
        const SelfTestLogEntry &entry = status.log.at(i);
        const QStringList cells { entry.typeText, entryResultText(entry),
            entry.powerOnHours ? QString::number(*entry.powerOnHours) : QStringLiteral("-"),
            entry.failingLba ? QString::number(*entry.failingLba) : QStringLiteral("-") };
        for (int column = 0; column < cells.size(); ++column)
            m_log->setItem(i, column, new QTableWidgetItem(cells.at(column)));
    }
    showLastResult();
    Q_EMIT updated();
}

} // namespace screens
