#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace mivo {

class JsonRef;

/// An application as a value names it: its display name, its bundle identifier (on Linux the
/// desktop-file id, "org.gnome.Terminal") and its path (the .desktop file, or the executable of
/// an application without one). Any of the three may be absent.
struct RuleApplicationReference {
    std::optional<QString> name;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> path;

    /// The bundle identifier of the sentinel that stands for any application.
    static QString anyApplicationBundleIdentifier() { return QStringLiteral("mivo.trigger.application.any"); }

    /// The any-application sentinel, or at least one of bundle identifier, path and name
    /// present and not blank.
    bool isSpecified() const;

    /// Absent fields are left out; a reference without fields is an empty object.
    QJsonObject toJson() const;
    /// Missing or null members give absent fields. Throws RuleDecodingError.
    static RuleApplicationReference fromJson(const QJsonValue& value);
    static RuleApplicationReference fromJson(const JsonRef& value);

    friend bool operator==(const RuleApplicationReference&, const RuleApplicationReference&) = default;
};

} // namespace mivo
