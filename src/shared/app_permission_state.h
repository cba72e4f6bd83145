#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

class RuleSystemPermissionCache;

/// One row of the settings screen's permissions page: whether Screen Recording or
/// Accessibility is granted.
struct AppPermissionState {
    enum class Kind { screenRecording, accessibility };

    Kind kind = Kind::screenRecording;
    bool isGranted = false;

    static QString rawValue(Kind kind);
    /// "screenRecording" and "accessibility"; none for any other text.
    static std::optional<Kind> kindFromRawValue(const QString& rawValue);

    /// Screen Recording, then Accessibility, from the permission cache: granted only when
    /// allowed (checking, not determined, denied and unsupported are not). Main thread.
    static QList<AppPermissionState> currentStates(RuleSystemPermissionCache& cache);

    friend bool operator==(const AppPermissionState&, const AppPermissionState&) = default;
};

} // namespace mivo
