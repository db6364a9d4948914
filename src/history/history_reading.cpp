/*
 * Builds a drive's matching key and its readable label.
 */
#include "history_reading.h"

namespace history {

QString DriveIdentity::key() const
{
    if (!serial.isEmpty())
        return serial + u'|' + model;
    // The leading bar marks the place of the missing serial.
    return u'|' + model + u'|' + size + u'|' + disk;
}

QString DriveIdentity::label() const
{
    return model + QStringLiteral(" (") + (serial.isEmpty() ? QStringLiteral("disk ") + disk : serial) + u')';
}

} // namespace history
