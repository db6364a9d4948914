#pragma once

#include <QString>
#include <utility>
#include <vector>

// One attribute of a drive as text, the six keys in the order they are written out.
struct AttributeEntry {
    QString name;
    QString value;
    QString id;
    QString worst;
    QString threshold;
    QString raw;

    friend bool operator==(const AttributeEntry &, const AttributeEntry &) = default;
};

// Attributes keyed by the name the drive gives them, in insertion order. A drive has a
// few dozen attributes at most, so a linear search beats hashing here.
class AttributeMap {
public:
    using value_type = std::pair<QString, AttributeEntry>;
    using const_iterator = std::vector<value_type>::const_iterator;

    // A key already present keeps its place and takes the new entry.
    void insertOrAssign(const QString &key, const AttributeEntry &entry);
    const AttributeEntry *find(const QString &key) const;

    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    std::vector<value_type> m_entries;
};
