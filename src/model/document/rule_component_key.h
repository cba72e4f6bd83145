#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>
#include <functional>

namespace mivo {

class JsonRef;

/// The dotted key that names a trigger, an action or a variable ("trigger.system.wake",
/// "action.control.delay", "common.clipboard-text", "action.write-to-file.file"). Keys
/// compare and hash as their texts. Built from text, a key holds that text unaltered; only
/// reading from JSON replaces a retired key by its current one.
class RuleComponentKey final {
public:
    RuleComponentKey() = default;
    explicit RuleComponentKey(QString rawValue)
        : m_rawValue(std::move(rawValue)) {}

    const QString& rawValue() const noexcept { return m_rawValue; }

    /// The key of an empty placeholder instance: its component has not been chosen yet. Such an
    /// instance is never run, evaluated or logged, but it counts when instances are numbered.
    static QString unselectedRawValue() { return QStringLiteral("component.unselected"); }
    bool isUnselected() const { return m_rawValue == unselectedRawValue(); }

    /// The current key for a stored key text: retired keys (and the output keys below a
    /// retired trigger key) map to their replacements; every other text comes back unchanged.
    static QString currentKey(const QString& key);

    QJsonValue toJson() const { return m_rawValue; }
    /// A JSON string, passed through currentKey. Throws RuleDecodingError.
    static RuleComponentKey fromJson(const QJsonValue& value);
    static RuleComponentKey fromJson(const JsonRef& value);

    friend bool operator==(const RuleComponentKey&, const RuleComponentKey&) = default;

private:
    QString m_rawValue;
};

inline size_t qHash(const RuleComponentKey& key, size_t seed = 0) noexcept {
    return qHash(key.rawValue(), seed);
}

} // namespace mivo

template <> struct std::hash<mivo::RuleComponentKey> {
    size_t operator()(const mivo::RuleComponentKey& key) const noexcept { return qHash(key.rawValue()); }
};
