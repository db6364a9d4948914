#pragma once

#include "drives/drive_data.h"
#include "drives/drive_verdict.h"
#include "health_look.h"

#include <QFrame>
#include <QString>

namespace history {
class HistoryWriter;
}
namespace shell {
class MessageDialog;
}

namespace screens {

class DriveHistoryDialog;

// NVMe drives are judged by thresholds; every other type is healthy only at exactly 100.
// `issues` is the summary text, the hover text of a healthy non-NVMe drive.
HealthLook driveHealthLook(const QString &type, double health, const QString &issues);

// The health rounded to a whole number, a half going up, followed by "%".
QString healthPercentText(double health);

// The temperature followed by "°" when it is a whole number above 0, otherwise "".
QString temperatureText(const QString &temperature);

// The issues dialog's text; `health` unrounded, in its shortest form ("87.5", "100.0").
QString issuesText(const QString &type, double health, const QString &temperature, const QString &issues);

// The dialog as shown: the drive's own verdict on one line, then the text above.
QString issuesDialogText(const DriveVerdict &verdict, const QString &issuesText);

// The mark a card carries when the drive reports itself failing.
inline const QString kFailingMarkText = QStringLiteral("\u26A0 FAILING");

inline const QString kIssuesDialogTitle = QStringLiteral("Drive Health Issues");

// What one card shows.
struct DriveCardData {
    QString disk;
    QString model;
    QString size;
    QString letters;
    QString type;
    double health = 100.0;
    QString issues;
    QString temperature;
    DriveVerdict verdict;
    // Set for a drive without S.M.A.R.T. data: the card shows that state and no health figure.
    QString noDataReason;
    // The drive's key in the history; empty when it has none to show.
    QString historyKey;
};

// One drive: a row of two framed cells of equal width. Left the model and letters (hover:
// disk and size), right the health line and the temperature, with a failing mark above them
// when the drive reports itself failing (hover: its verdict line).
class DriveCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 96;

    // With `history`, the card opens the drive's history and its issues dialog lists the
    // drive's alerts to mute.
    explicit DriveCard(const DriveCardData &data, QWidget *parent = nullptr, history::HistoryWriter *history = nullptr);

    const HealthLook &look() const { return m_look; }
    // What a click on the health line does: the issues dialog, for the drives that have one.
    shell::MessageDialog *clickHealth();
    // What the history button does: the drive's history dialog (null without a history).
    DriveHistoryDialog *openHistory();

private:
    DriveCardData m_data;
    HealthLook m_look;
    history::HistoryWriter *m_history = nullptr;
};

} // namespace screens
