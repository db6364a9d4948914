#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// The local socket of this user's window program: in the user's runtime folder on Linux
// (a folder only its owner may enter), a pipe named after the user on Windows.
QString instanceSocketName();

// One window program per user session. The first start listens on the user's socket; a
// later start connects once, which asks the first to bring its window forward, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name = instanceSocketName(), QObject *parent = nullptr);

    // One connect attempt: true when an instance is listening and so has the request.
    bool askRunningInstanceToShow() const;
    // Takes the name, so later starts reach this instance; a name left by an instance that
    // ended without closing it is taken over. False when the socket cannot be made: the
    // program then runs without it.
    bool listen();
    // Gives the name up (while an elevated copy of the program runs in this one's place).
    void release();
    bool isListening() const;

Q_SIGNALS:
    void showRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace platform
