#pragma once

#include <QString>
#include <QStringList>

// The small object on which every start-up step runs; every caller makes it afresh
// with the same two values.
struct Startup {
    QString version = QStringLiteral("1.6.4");
    QStringList messages; // held with the object; no step reads it
};
