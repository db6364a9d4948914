#pragma once

#include "attribute_map.h"
#include "drive_verdict.h"

#include <QList>
#include <QString>
#include <QStringList>

// The state of a drive whose S.M.A.R.T. data cannot be read, as the card and the lists show it.
inline const QString kNoSmartDataText = QStringLiteral("no S.M.A.R.T. data");

// One physical drive as the drive library reports it: its description string and six
// parallel attribute columns (entry j of each column describes attribute j). Built once
// and never changed.
struct DriveData {
    QString description;
    QStringList attributeNames;
    QList<int> values;
    QList<int> ids;
    QList<int> worstValues;
    QList<int> thresholds;
    QStringList rawValues; // hexadecimal text
    QString serialNumber; // "" when the drive or the library tells none
    DriveVerdict verdict; // from the library's verdict entry, beside the six columns
    // Why the drive has no S.M.A.R.T. data; empty for a drive that was read. Such a drive is
    // listed with its description only and never evaluated.
    QString noDataReason;

    bool hasSmartData() const { return noDataReason.isEmpty(); }

    // Looks up each wanted name in order: a digits-only name finds the first attribute
    // with that id, any other name the first attribute with exactly that name. Each hit
    // is filed under the drive's own name for it.
    AttributeMap findAttributes(const QStringList &wantedNames) const;
};

// The drive records the report page lends to the report builders.
struct CustomData {
    QList<DriveData> drives;
};
