/*
 * Keeps key and entry pairs in a plain vector that both methods search from the front.
 */
#include "attribute_map.h"

#include <algorithm>

void AttributeMap::insertOrAssign(const QString &key, const AttributeEntry &entry)
{
    const auto it
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const value_type &e) { return e.first == key; });
    if (it != m_entries.end())
        it->second = entry;
    else
        m_entries.emplace_back(key, entry);
}

const AttributeEntry *AttributeMap::find(const QString &key) const
{
    const auto it
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const value_type &e) { return e.first == key; });
    // The pointer leads into the vector, so an insertOrAssign that appends can leave it dangling.
    return it == m_entries.end() ? nullptr : &it->second;
}
