#include "engine/common_variables/application_window_snapshot.h"

#include "model/document/signature_text.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

RuleComponentValue::Dictionary frameValues(const ApplicationWindowFrame& frame, const QString& prefix) {
    const auto key = [&](const char* name) {
        QString text = QString::fromLatin1(name);
        if (!prefix.isEmpty()) {
            text[0] = text[0].toUpper();
            text.prepend(prefix);
        }
        return text;
    };
    return {{key("windowX"), RuleComponentValue::number(frame.x)},
            {key("windowY"), RuleComponentValue::number(frame.y)},
            {key("windowWidth"), RuleComponentValue::number(frame.width)},
            {key("windowHeight"), RuleComponentValue::number(frame.height)}};
}

void insertAll(RuleComponentValue::Dictionary& into, RuleComponentValue::Dictionary from) {
    for (auto& [key, value] : from) {
        into.insert_or_assign(key, std::move(value));
    }
}

ApplicationWindowFrame frameOf(const QRect& rect) {
    // An X window always has a size, so a rectangle without one was never read.
    if (!rect.isValid()) {
        return {};
    }
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

/// The active window when it is the application's, else its frontmost ordinary window.
const DesktopWindow* chosenWindow(const QList<DesktopWindow>& windows, std::optional<quint64> active,
                                  qint64 processIdentifier) {
    const DesktopWindow* chosen = nullptr;
    for (const DesktopWindow& window : windows) {
        if (window.processIdentifier != processIdentifier) {
            continue;
        }
        if (active && window.id == *active) {
            return &window;
        }
        if (chosen == nullptr && window.normal) {
            chosen = &window;
        }
    }
    return chosen;
}

QString lower(const std::optional<QString>& text) { return text.value_or(QString()).toLower(); }

} // namespace

std::optional<RunningApplication> runningApplication(const Workspace& workspace, qint64 processIdentifier) {
    for (const RunningApplication& application : workspace.runningApplications()) {
        if (application.processIdentifier == processIdentifier) {
            return application;
        }
    }
    return std::nullopt;
}

std::optional<QString> trimmedNonEmptyText(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(std::move(trimmed));
}

RuleApplicationReference normalizedApplicationReference(const std::optional<QString>& name,
                                                        const std::optional<QString>& bundleIdentifier,
                                                        const std::optional<QString>& path) {
    return RuleApplicationReference{trimmedNonEmptyText(name), trimmedNonEmptyText(bundleIdentifier),
                                    trimmedNonEmptyText(path)};
}

RuleComponentValue::Dictionary applicationPayloadValues(const RunningApplication& application) {
    return {{QStringLiteral("application"),
             RuleComponentValue::application(normalizedApplicationReference(
                 application.localizedName, application.bundleIdentifier, application.bundlePath))},
            {QStringLiteral("appName"),
             RuleComponentValue::string(application.localizedName.value_or(QString()))},
            {QStringLiteral("bundleID"),
             RuleComponentValue::string(application.bundleIdentifier.value_or(QString()))},
            {QStringLiteral("processID"), RuleComponentValue::integer(application.processIdentifier)}};
}

RunningApplicationSnapshot RunningApplicationSnapshot::make(const RunningApplication& application) {
    return {application.localizedName.value_or(QString()), application.bundleIdentifier.value_or(QString()),
            application.bundlePath, application.processIdentifier};
}

RuleApplicationReference RunningApplicationSnapshot::reference() const {
    return normalizedApplicationReference(appName, bundleIdentifier, applicationPath);
}

RuleComponentValue::Dictionary frontmostChangePayload(const RunningApplicationSnapshot& current,
                                                      const RunningApplicationSnapshot& previous) {
    return {{QStringLiteral("application"), RuleComponentValue::application(current.reference())},
            {QStringLiteral("appName"), RuleComponentValue::string(current.appName)},
            {QStringLiteral("previousApplication"), RuleComponentValue::application(previous.reference())},
            {QStringLiteral("previousAppName"), RuleComponentValue::string(previous.appName)}};
}

RuleComponentValue ApplicationWindowSnapshot::payloadValues() const {
    RuleComponentValue::Dictionary values = applicationPayloadValues(
        RunningApplication{processIdentifier, bundleIdentifier, applicationPath, appName});
    values.emplace(QStringLiteral("windowTitle"), RuleComponentValue::string(windowTitle));
    values.emplace(QStringLiteral("windowID"), RuleComponentValue::string(windowIdentifier));
    insertAll(values, frameValues(frame, {}));
    values.emplace(QStringLiteral("isMinimized"), RuleComponentValue::boolean(isMinimized));
    return RuleComponentValue::dictionary(std::move(values));
}

RuleComponentValue::Dictionary ApplicationWindowSnapshot::payload() const {
    RuleComponentValue::Dictionary values = applicationPayloadValues(
        RunningApplication{processIdentifier, bundleIdentifier, applicationPath, appName});
    values.emplace(QStringLiteral("window"), payloadValues());
    values.emplace(QStringLiteral("windowTitle"), RuleComponentValue::string(windowTitle));
    return values;
}

RuleComponentValue::Dictionary ApplicationWindowSnapshot::payloadWithFrame() const {
    RuleComponentValue::Dictionary values = payload();
    insertAll(values, frameValues(frame, {}));
    return values;
}

ApplicationWindowSnapshot ApplicationWindowSnapshot::make(const RunningApplication& application,
                                                          const DesktopWindow& window,
                                                          const QString& identifier) {
    return ApplicationWindowSnapshot{
        .appName = application.localizedName.value_or(QString()),
        .bundleIdentifier = application.bundleIdentifier.value_or(QString()),
        .applicationPath = application.bundlePath,
        .processIdentifier = application.processIdentifier,
        .windowTitle = window.title,
        .windowIdentifier = identifier,
        .frame = frameOf(window.frame),
        .isMinimized = window.minimized,
    };
}

ApplicationWindowSnapshot ApplicationWindowSnapshot::of(const DesktopWindow& window,
                                                        const RunningApplication& application) {
    return make(application, window, QString::number(window.id));
}

std::optional<ApplicationWindowSnapshot>
ApplicationWindowSnapshot::focusedWindow(const WindowSystem& windows, const RunningApplication& application) {
    const QList<DesktopWindow> all = windows.windows();
    const DesktopWindow* window = chosenWindow(all, windows.activeWindow(), application.processIdentifier);
    if (window == nullptr) {
        return std::nullopt;
    }
    if (window->hasNumber) {
        return of(*window, application);
    }
    const ApplicationWindowFrame frame = frameOf(window->frame);
    if (frame.width <= 0 || frame.height <= 0) {
        return std::nullopt;
    }
    const std::optional<QString> identifier =
        matchingWindowListIdentifier(windows.onScreenWindows(), application.processIdentifier, frame);
    if (!identifier) {
        return std::nullopt;
    }
    return make(application, *window, *identifier);
}

std::optional<ApplicationWindowSnapshot>
ApplicationWindowSnapshot::mainWindow(const WindowSystem& windows, const RunningApplication& application) {
    const QList<DesktopWindow> all = windows.windows();
    const DesktopWindow* window = chosenWindow(all, windows.activeWindow(), application.processIdentifier);
    if (window == nullptr) {
        return std::nullopt;
    }
    const QString identifier =
        window->hasNumber ? QString::number(window->id) : QString::number(::qHash(window->id));
    return make(application, *window, identifier);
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
    return focusedWindow(*windows, *application);
}

RuleComponentValue::Dictionary windowLifecyclePayload(const ApplicationWindowSnapshot& snapshot,
                                                      const QString& eventKind,
                                                      std::optional<qint64> windowCount) {
    RuleComponentValue::Dictionary values = snapshot.payloadWithFrame();
    values.insert_or_assign(QStringLiteral("windowID"),
                            RuleComponentValue::string(snapshot.windowIdentifier));
    values.insert_or_assign(QStringLiteral("eventKind"), RuleComponentValue::string(eventKind));
    if (windowCount) {
        values.insert_or_assign(QStringLiteral("windowCount"),
                                RuleComponentValue::integer(std::max<qint64>(*windowCount, 0)));
    }
    return values;
}

RuleComponentValue::Dictionary windowFrameChangePayload(const ApplicationWindowSnapshot& snapshot,
                                                        const ApplicationWindowFrame& previous) {
    RuleComponentValue::Dictionary values = snapshot.payloadWithFrame();
    insertAll(values, frameValues(previous, QStringLiteral("previous")));
    return values;
}

std::optional<QString> matchingWindowListIdentifier(const QList<OnScreenWindow>& windows,
                                                    qint64 processIdentifier,
                                                    const ApplicationWindowFrame& frame) {
    const auto near = [](double a, double b) {
        return std::abs(a - b) <= 1.0;
    };
    std::optional<QString> found;
    for (const OnScreenWindow& window : windows) {
        const QRectF bounds = window.bounds.normalized();
        if (window.ownerProcessIdentifier != processIdentifier || window.layer != 0 ||
            !near(bounds.x(), frame.x) || !near(bounds.y(), frame.y) ||
            !near(bounds.width(), std::abs(frame.width)) || !near(bounds.height(), std::abs(frame.height))) {
            continue;
        }
        if (found) {
            return std::nullopt;
        }
        found = QString::number(quint32(window.number));
    }
    return found;
}

std::optional<RuleApplicationReference> parseApplicationTarget(const QString& signature) {
    static const QString prefix = QStringLiteral("application=");
    if (!signature.startsWith(prefix)) {
        return std::nullopt;
    }
    // The value ends at the next parameter; separators inside texts are escaped.
    const QString value = splitSignatureText(signature.mid(prefix.size()), u'&').value(0);
    const QStringList pieces = splitSignatureText(value, u'|');
    if (pieces.size() < 3) {
        return std::nullopt;
    }
    const auto piece = [&](int index) -> std::optional<QString> {
        QString text = unescapedSignatureText(pieces[index]);
        return text.isEmpty() ? std::nullopt : std::optional(std::move(text));
    };
    return RuleApplicationReference{piece(2), piece(0), piece(1)};
}

bool matchesApplicationTarget(const QString& signature, const RunningApplication& application) {
    const std::optional<RuleApplicationReference> target = parseApplicationTarget(signature);
    if (!target) {
        return true;
    }
    if (target->bundleIdentifier) {
        if (*target->bundleIdentifier == RuleApplicationReference::anyApplicationBundleIdentifier()) {
            return true;
        }
        if (application.bundleIdentifier &&
            lower(target->bundleIdentifier) == lower(application.bundleIdentifier)) {
            return true;
        }
    }
    if (target->path && application.bundlePath && lower(target->path) == lower(application.bundlePath)) {
        return true;
    }
    if (target->name) {
        return application.localizedName && lower(target->name) == lower(application.localizedName);
    }
    return false;
}

} // namespace mivo
