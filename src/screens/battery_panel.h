#pragma once

#include "health_look.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace screens {

// The battery health the panel shows: a whole percent, or nothing when the panel is an
// empty box (no battery, no report, a report that could not be taken apart). The source
// also logs the battery entry; it may throw, and the panel then shows the error's text.
using BatteryPanelSource = std::function<QCoro::Task<std::optional<int>>()>;

// 80 and above a green heart, 50 to 79 a yellow broken heart, 49 and below a red broken
// heart; hovering shows the health and "%". Only the yellow heart repeats that text below.
HealthLook batteryHealthLook(int health);

// The panel at the foot of the main drive page: a progress indicator above "loading"
// until its source has answered, then the panel, an empty box or the error's text.
class BatteryPanel : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Panel, Empty, Error };

    explicit BatteryPanel(QWidget *parent = nullptr);

    // Starts a reading; the panel shows the loading state until it completes.
    void start(const BatteryPanelSource &source);

    State state() const { return m_state; }
    std::optional<int> health() const { return m_health; }

signals:
    void finished();

private:
    QCoro::Task<> load(BatteryPanelSource source);
    void clear();
    void showLoading();
    void showPanel(int health);
    void showEmpty();
    void showError(const QString &text);

    QVBoxLayout *m_layout;
    State m_state = State::Loading;
    std::optional<int> m_health;
    quint64 m_generation = 0;
};

} // namespace screens
