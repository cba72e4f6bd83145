#include "widgets/environment/ui_environment.h"

#include "widgets/controls/instant_tooltip.h"
#include "widgets/theme/app_theme_root.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace mivo {
namespace {

/// Holds the value a widget was given, as a direct child object of that widget.
class UiEnvironmentScope final : public QObject {
public:
    UiEnvironmentScope(QWidget& owner, UiEnvironment environment)
        : QObject(&owner)
        , value(std::move(environment)) {
        setObjectName(QStringLiteral("mivo.ui-environment"));
    }
    UiEnvironment value;
};

UiEnvironmentScope* scopeOf(const QWidget& widget) {
    // A plain QObject subclass without meta-object of its own: found by its C++ type.
    for (QObject* child : widget.children()) {
        if (auto* scope = dynamic_cast<UiEnvironmentScope*>(child)) {
            return scope;
        }
    }
    return nullptr;
}

} // namespace

UiEnvironment UiEnvironment::defaults(const QWidget* widget) {
    UiEnvironment environment;
    environment.m_palette = appPaletteOf(widget);
    return environment;
}

UiEnvironment UiEnvironment::withPalette(AppPalette palette) const {
    UiEnvironment copy = *this;
    copy.m_palette = std::move(palette);
    return copy;
}

UiEnvironment UiEnvironment::withInstantTooltipPresentationEnabled(bool enabled) const {
    UiEnvironment copy = *this;
    copy.m_instantTooltipPresentationEnabled = enabled;
    return copy;
}

UiEnvironment UiEnvironment::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const UiEnvironmentScope* scope = scopeOf(*w)) {
            return scope->value;
        }
    }
    return defaults(widget);
}

void UiEnvironment::set(QWidget& subtree, UiEnvironment environment) {
    // The instant tooltips read their switch from the widget tree; keep it in step so they obey
    // this value.
    InstantTooltipAnchor::setPresentationEnabled(subtree, environment.instantTooltipPresentationEnabled());
    UiEnvironmentScope* scope = scopeOf(subtree);
    if (!scope) {
        new UiEnvironmentScope(subtree, std::move(environment));
        return;
    }
    if (scope->value == environment) {
        return;
    }
    scope->value = std::move(environment);
    QList<QPointer<QWidget>> widgets{&subtree};
    for (QWidget* child : subtree.findChildren<QWidget*>()) {
        widgets.append(child);
    }
    for (const QPointer<QWidget>& widget : widgets) {
        if (widget) {
            QEvent event(changeEventType());
            QCoreApplication::sendEvent(widget, &event);
        }
    }
}

QEvent::Type UiEnvironment::changeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace mivo
