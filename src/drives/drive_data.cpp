/*
 * Picks the wanted attributes out of a drive's parallel columns and files them in an AttributeMap.
 */
#include "drive_data.h"

#include <algorithm>

namespace {

// Only ASCII digits count, and empty text is not a number, so it is looked up as a name.
bool isDigitsOnly(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A missing column entry reads as 0 or "": a short column from the library must not
// take the whole drive down.
int at(const QList<int> &column, qsizetype index)
{
    return index < column.size() ? column.at(index) : 0;
}

} // namespace

AttributeMap DriveData::findAttributes(const QStringList &wantedNames) const
{
    AttributeMap attributes;
    for (const QString &wanted : wantedNames) {
        // -1 means not found. It also stays when a digits-only name overflows 64 bits and ok is
        // false.
        qsizetype index = -1;
        if (isDigitsOnly(wanted)) {
            bool ok = false;
            const qlonglong id = wanted.toLongLong(&ok);
            if (ok) {
                const auto it = std::find_if(ids.begin(), ids.end(), [id](int candidate) { return candidate == id; });
                if (it != ids.end())
                    index = it - ids.begin();
            }
        } else {
            index = attributeNames.indexOf(wanted);
        }
        // The id column can be longer than the names: a hit at index 5 among 4 names is dropped.
        if (index < 0 || index >= attributeNames.size())
            continue;
        const QString &name = attributeNames.at(index);
        // Wanting one attribute by id and again by name still gives a single entry, because both
        // file under the drive's name.
        attributes.insertOrAssign(name,
            AttributeEntry { name, QString::number(at(values, index)), QString::number(at(ids, index)),
                QString::number(at(worstValues, index)), QString::number(at(thresholds, index)),
                index < rawValues.size() ? rawValues.at(index) : QString() });
    }
    return attributes;
}
