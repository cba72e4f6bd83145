#include "engine/common_variables/application_window_snapshot.h"

#include <algorithm>

namespace mivo {

std::optional<RunningApplication> runningApplication(const Workspace& workspace, qint64 processIdentifier) {
    for (const RunningApplication& application : workspace.runningApplications()) {
        if (application.processIdentifier == processIdentifier) {
            return application;
        }
    }
    return std::nullopt;
}

RuleComponentValue::Dictionary applicationPayloadValues(const RunningApplication& application) {
    const auto trimmed = [](const std::optional<QString>& text) {
        const QString value = text.value_or(QString()).trimmed();
        return value.isEmpty() ? std::nullopt : std::optional(value);
    };
    RuleComponentValue::Dictionary values;
    values.emplace(QStringLiteral("application"),
                   RuleComponentValue::application(RuleApplicationReference{
                       trimmed(application.localizedName), trimmed(application.bundleIdentifier),
                       trimmed(application.bundlePath)}));
    values.emplace(QStringLiteral("appName"),
                   RuleComponentValue::string(application.localizedName.value_or(QString())));
    values.emplace(QStringLiteral("bundleID"),
                   RuleComponentValue::string(application.bundleIdentifier.value_or(QString())));
    values.emplace(QStringLiteral("processID"), RuleComponentValue::integer(application.processIdentifier));
    return values;
}

RuleComponentValue ApplicationWindowSnapshot::payloadValues() const {
    RuleComponentValue::Dictionary values = applicationPayloadValues(RunningApplication{
        processIdentifier,
        bundleIdentifier.isEmpty() ? std::nullopt : std::optional(bundleIdentifier),
        applicationPath,
        appName.isEmpty() ? std::nullopt : std::optional(appName),
    });
    values.emplace(QStringLiteral("windowTitle"), RuleComponentValue::string(windowTitle));
    values.emplace(QStringLiteral("windowID"), RuleComponentValue::string(windowIdentifier));
    values.emplace(QStringLiteral("windowX"), RuleComponentValue::number(frame.x));
    values.emplace(QStringLiteral("windowY"), RuleComponentValue::number(frame.y));
    values.emplace(QStringLiteral("windowWidth"), RuleComponentValue::number(frame.width));
    values.emplace(QStringLiteral("windowHeight"), RuleComponentValue::number(frame.height));
    values.emplace(QStringLiteral("isMinimized"), RuleComponentValue::boolean(isMinimized));
    return RuleComponentValue::dictionary(std::move(values));
}

ApplicationWindowSnapshot ApplicationWindowSnapshot::of(const DesktopWindow& window,
                                                        const RunningApplication& application) {
    return ApplicationWindowSnapshot{
        .appName = application.localizedName.value_or(QString()),
        .bundleIdentifier = application.bundleIdentifier.value_or(QString()),
        .applicationPath = application.bundlePath,
        .processIdentifier = application.processIdentifier,
        .windowTitle = window.title,
        .windowIdentifier = QString::number(window.id),
        .frame = {double(window.frame.x()), double(window.frame.y()), double(window.frame.width()),
                  double(window.frame.height())},
        .isMinimized = window.minimized,
    };
}

std::optional<ApplicationWindowSnapshot>
ApplicationWindowSnapshot::focusedWindow(const WindowSystem* windows, const Workspace* workspace) {
    if (windows == nullptr || workspace == nullptr) {
        return std::nullopt;
    }
    const std::optional<quint64> active = windows->activeWindow();
    if (!active) {
        return std::nullopt;
    }
    const QList<DesktopWindow> all = windows->windows();
    const auto window =
        std::find_if(all.begin(), all.end(), [&](const DesktopWindow& w) { return w.id == *active; });
    if (window == all.end() || window->processIdentifier <= 0) {
        return std::nullopt;
    }
    const std::optional<RunningApplication> application =
        runningApplication(*workspace, window->processIdentifier);
    if (!application) {
        return std::nullopt;
    }
    return of(*window, *application);
}

} // namespace mivo
