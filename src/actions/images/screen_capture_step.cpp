#include "actions/images/screen_capture_step.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "model/configurations/rule_capture_target.h"
#include "model/schema/rule_value_schema.h"
#include "platform/screens.h"
#include "platform/window_system.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = CaptureScreenOrWindowActionError;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::screenUnavailable:
        return QStringLiteral("capture_screen_unavailable");
    case Error::Case::coordinatesOutsideScreen:
        return QStringLiteral("capture_coordinates_outside_screen");
    case Error::Case::windowUnavailable:
        return QStringLiteral("capture_window_unavailable");
    case Error::Case::fileWriteFailed:
        return QStringLiteral("capture_file_write_failed");
    case Error::Case::captureFailed:
        return QStringLiteral("capture_api_failed");
    case Error::Case::invalidCoordinates:
        return QStringLiteral("capture_coordinates_invalid");
    case Error::Case::windowVariableUnavailable:
        break;
    }
    return QStringLiteral("capture_window_variable_unavailable");
}

/// The shortest text that reads back as `value`, always with a fraction part ("720.0").
QString signatureNumber(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i')) {
        text += QStringLiteral(".0");
    }
    return text;
}

/// "{{x, y}, {width, height}}".
QString rectText(const QRectF& rect) {
    const auto number = [](double value) {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    };
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

std::optional<quint32> windowNumber(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok);
    if (!ok || number > 0xffffffffULL) {
        return std::nullopt;
    }
    return static_cast<quint32>(number);
}

/// The window number the target's window variable holds now.
QCoro::Task<quint32> resolveCaptureWindowID(const RuleCaptureTarget& target, RuleActionContext context) {
    if (!target.variable) {
        throw Error::windowVariableUnavailable();
    }
    const std::optional<RuleActionVariableResolver> resolver =
        RuleActionVariableResolver::make(std::move(context), QSet<RuleVariableReference>{*target.variable});
    const std::optional<RuleAvailableVariable> variable =
        resolver ? resolver->availableVariable(*target.variable) : std::nullopt;
    if (!variable || variable->schema != RuleValueSchema::window()) {
        throw Error::windowVariableUnavailable();
    }
    const std::optional<RuleComponentValue> value = co_await resolver->value(*target.variable);
    const RuleComponentValue::Dictionary* fields = value ? value->asDictionary() : nullptr;
    const auto entry =
        fields != nullptr ? fields->find(QStringLiteral("windowID")) : decltype(fields->end()){};
    const QString* text = fields != nullptr && entry != fields->end() ? entry->second.asString() : nullptr;
    const std::optional<quint32> number = text != nullptr ? windowNumber(*text) : std::nullopt;
    if (!number) {
        throw Error::windowVariableUnavailable();
    }
    co_return *number;
}

/// The area of the desktop to read and the signature of what it shows.
struct CapturePlan {
    QRect area;
    QString signature;
};

CapturePlan windowPlan(quint32 number, const WindowSystem& windows, const Screens& screens,
                       const QString& api) {
    for (const OnScreenWindow& window : windows.onScreenWindows()) {
        if (window.number != number) {
            continue;
        }
        // The root holds only what lies on the desktop; a window partly beyond it gives its
        // visible part.
        QRect desktop;
        for (const ScreenInfo& screen : screens.screens().value_or(QList<ScreenInfo>())) {
            desktop |= screen.geometry;
        }
        const QRect area = window.bounds.toAlignedRect() & desktop;
        if (area.isEmpty()) {
            break;
        }
        return {area, QStringLiteral("window:") + QString::number(number)};
    }
    throw Error::windowUnavailable(number, api);
}

CapturePlan screenPlan(const RuleCaptureTarget& target, const Screens& screens, const QString& api) {
    const std::optional<QString>& identifier = target.screenIdentifier;
    if (!identifier || identifier->isEmpty()) {
        throw Error::screenUnavailable(identifier, api);
    }
    const QList<ScreenInfo> all = screens.screens().value_or(QList<ScreenInfo>());
    const auto screen =
        std::find_if(all.begin(), all.end(), [&](const ScreenInfo& info) { return info.id == *identifier; });
    if (screen == all.end()) {
        throw Error::screenUnavailable(identifier, api);
    }
    const QString prefix = QStringLiteral("screen:") + *identifier;
    if (target.screenMode != RuleCaptureScreenMode::specifiedArea) {
        return {screen->geometry, prefix + QStringLiteral(":full")};
    }
    const double width = screen->geometry.width();
    const double height = screen->geometry.height();
    const std::optional<QRectF> region =
        regionFrame(target.regionPosition(), target.regionSize(), width, height);
    if (!region) {
        throw Error::invalidCoordinates(api);
    }
    const QRectF available(0, 0, width, height);
    if (!available.contains(*region)) {
        throw Error::coordinatesOutsideScreen(*region, available, api);
    }
    // One pixel per point: the region's numbers are whole already.
    const QRect area(screen->geometry.x() + static_cast<int>(region->x()),
                     screen->geometry.y() + static_cast<int>(region->y()),
                     std::max(1, static_cast<int>(std::round(region->width()))),
                     std::max(1, static_cast<int>(std::round(region->height()))));
    const QString signature =
        prefix +
        QStringLiteral(":rect:%1,%2,%3,%4")
            .arg(signatureNumber(region->x()), signatureNumber(region->y()), signatureNumber(region->width()),
                 signatureNumber(region->height())) +
        QStringLiteral(":position:") +
        (target.positionMode == RuleRegionPositionMode::coordinates ? QStringLiteral("coordinates")
                                                                    : QStringLiteral("center")) +
        QStringLiteral(":size:") +
        (target.sizeMode == RuleRegionSizeMode::percentage ? QStringLiteral("percentage")
                                                           : QStringLiteral("fixed"));
    return {area, signature};
}

Error cancelledCapture(const QString& api) {
    const CancellationError cancelled;
    return Error::captureFailed(QStringLiteral("Mivo.Cancellation"), 1, cancelled.message(), api);
}

} // namespace

Error::CaptureScreenOrWindowActionError(Case kind, QString message, RuleLoggerDetails extra)
    : RuleCodedError(codeOf(kind), message,
                     [&] {
                         extra.insert_or_assign(QStringLiteral("request"),
                                                V::string(QStringLiteral("capture_png")));
                         extra.insert_or_assign(QStringLiteral("verification"),
                                                V::string(QStringLiteral("not_verified")));
                         extra.insert_or_assign(QStringLiteral("errorCode"), V::string(codeOf(kind)));
                         extra.insert_or_assign(QStringLiteral("errorMessage"), V::string(message));
                         return ruleLoggerDetailsToJson(extra);
                     }())
    , m_kind(kind) {}

Error Error::screenUnavailable(const std::optional<QString>& identifier, const QString& api) {
    return Error(Case::screenUnavailable, QStringLiteral("The selected screen is no longer available."),
                 {{QStringLiteral("api"), V::string(api)},
                  {QStringLiteral("apiCalled"), V::boolean(true)},
                  {QStringLiteral("screenID"), V::string(identifier.value_or(QStringLiteral("missing")))}});
}

Error Error::coordinatesOutsideScreen(const QRectF& requested, const QRectF& available, const QString& api) {
    const QString message =
        QStringLiteral(
            "The requested capture region X %1, Y %2, width %3 pt, height %4 pt does not fit inside the "
            "selected screen (%5 × %6 pt). Reduce the size or move the coordinates inside the screen.")
            .arg(regionNumberText(requested.x()), regionNumberText(requested.y()),
                 regionNumberText(requested.width()), regionNumberText(requested.height()),
                 regionNumberText(available.width()), regionNumberText(available.height()));
    return Error(Case::coordinatesOutsideScreen, message,
                 {{QStringLiteral("api"), V::string(api)},
                  {QStringLiteral("apiCalled"), V::boolean(true)},
                  {QStringLiteral("requestedRect"), V::string(rectText(requested))},
                  {QStringLiteral("availableRect"), V::string(rectText(available))}});
}

Error Error::windowUnavailable(quint32 window, const QString& api) {
    return Error(Case::windowUnavailable, QStringLiteral("The selected window is no longer available."),
                 {{QStringLiteral("api"), V::string(api)},
                  {QStringLiteral("apiCalled"), V::boolean(true)},
                  {QStringLiteral("windowID"), V::string(QString::number(window))}});
}

Error Error::fileWriteFailed(const QString& folder) {
    return Error(Case::fileWriteFailed, QStringLiteral("The screenshot file could not be written."),
                 {{QStringLiteral("api"), V::string(QStringLiteral("CGImageDestinationFinalize"))},
                  {QStringLiteral("apiCalled"), V::boolean(true)},
                  {QStringLiteral("fileName"), V::string(QFileInfo(folder).fileName())}});
}

Error Error::captureFailed(const QString& domain, qint64 code, const QString& message, const QString& api) {
    return Error(Case::captureFailed, QStringLiteral("ScreenCaptureKit failed: ") + message,
                 {{QStringLiteral("api"), V::string(api)},
                  {QStringLiteral("apiCalled"), V::boolean(true)},
                  {QStringLiteral("underlyingErrorDomain"), V::string(domain)},
                  {QStringLiteral("underlyingErrorCode"), V::integer(code)},
                  {QStringLiteral("underlyingErrorMessage"), V::string(message)}});
}

Error Error::invalidCoordinates(const QString& api) {
    return Error(
        Case::invalidCoordinates,
        QStringLiteral("The capture region is incomplete. Set width and height, and set X and Y when using "
                       "Coordinates."),
        {{QStringLiteral("api"), V::string(api)}, {QStringLiteral("apiCalled"), V::boolean(true)}});
}

Error Error::windowVariableUnavailable() {
    return Error(
        Case::windowVariableUnavailable,
        QStringLiteral("The selected Window Variable is unavailable or no longer identifies a window."),
        {{QStringLiteral("apiCalled"), V::boolean(false)}});
}

QCoro::Task<RuleCaptureResult> captureConfiguredTarget(RuleActionContext context,
                                                       RuleComponentKey componentKey, QString parameterID,
                                                       RuleScreenCaptureServices services) {
    const RuleComponentValue* value = context.configuration.value(parameterID);
    const RuleCaptureTarget target =
        RuleCaptureTarget::fromComponentValue(value != nullptr ? *value : RuleComponentValue());
    if (!target.isConfigured()) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey, parameterID);
    }
    const CancellationToken cancellation = context.cancellation;
    const ScreenCaptureCallNames names = services.capture.callNames();
    if (target.screenMode == RuleCaptureScreenMode::captureOnRun) {
        auto selecting = services.regions.captureRegion(capturePurpose(componentKey), cancellation);
        RuleScreenRegionSelection selection = co_await std::move(selecting);
        if (!selection.image) {
            throw Error::captureFailed(QStringLiteral("Mivo.Capture"), -1,
                                       QStringLiteral("The frozen capture image was unavailable."),
                                       names.framework);
        }
        co_return RuleCaptureResult{std::move(*selection.image), QStringLiteral("screen:") +
                                                                     selection.screenIdentifier +
                                                                     QStringLiteral(":captured-area")};
    }
    CapturePlan plan;
    if (target.kind == RuleSpatialTargetKind::window) {
        auto resolving = resolveCaptureWindowID(target, std::move(context));
        const quint32 number = co_await std::move(resolving);
        if (cancellation.isCancelled()) {
            throw cancelledCapture(names.framework);
        }
        plan = windowPlan(number, services.windows, services.screens, names.content);
    } else {
        if (cancellation.isCancelled()) {
            throw cancelledCapture(names.framework);
        }
        plan = screenPlan(target, services.screens, names.content);
    }
    std::optional<ScreenCaptureError> failure;
    QImage image;
    try {
        auto capturing = services.capture.capture(plan.area);
        image = co_await std::move(capturing);
    } catch (const ScreenCaptureError& error) {
        failure = error;
    }
    if (failure) {
        throw Error::captureFailed(failure->domain(), failure->code(), failure->message(), names.framework);
    }
    if (cancellation.isCancelled()) {
        throw cancelledCapture(names.framework);
    }
    co_return RuleCaptureResult{std::move(image), plan.signature};
}

} // namespace mivo
