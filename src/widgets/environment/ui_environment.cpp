#include "widgets/environment/ui_environment.h"

#include "widgets/controls/instant_tooltip.h"
#include "widgets/theme/app_theme_root.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <set>

namespace mivo {

/// Reaches the added keys of a value for the scope bookkeeping below.
class UiEnvironmentAccess {
public:
    static auto& keys(UiEnvironment& environment) { return environment.m_keys.values; }
    static const auto& keys(const UiEnvironment& environment) { return environment.m_keys.values; }
};

namespace {

/// The keys a subtree set differently from its parent.
struct UiEnvironmentOverrides {
    bool palette = false;
    bool instantTooltipPresentationEnabled = false;
    std::set<std::type_index> addedKeys;
};

/// The added keys whose values differ between the two environments.
std::set<std::type_index> differingAddedKeys(const UiEnvironment& first, const UiEnvironment& second) {
    std::set<std::type_index> differing;
    const auto& a = UiEnvironmentAccess::keys(first);
    const auto& b = UiEnvironmentAccess::keys(second);
    for (const auto& [key, value] : a) {
        const auto other = b.find(key);
        if (other == b.end() ? !value->isDefault() : !value->equals(*other->second)) {
            differing.insert(key);
        }
    }
    for (const auto& [key, value] : b) {
        if (!a.contains(key) && !value->isDefault()) {
            differing.insert(key);
        }
    }
    return differing;
}

/// Holds the value a widget was given, as a direct child object of that widget.
class UiEnvironmentScope final : public QObject {
public:
    UiEnvironmentScope(QWidget& owner, UiEnvironment environment, UiEnvironmentOverrides overrides)
        : QObject(&owner)
        , value(std::move(environment))
        , overrides(overrides) {}
    UiEnvironment value;
    UiEnvironmentOverrides overrides;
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

bool UiEnvironment::AddedKeys::operator==(const AddedKeys& other) const {
    for (const auto& [key, value] : values) {
        const auto found = other.values.find(key);
        if (found == other.values.end() ? !value->isDefault() : !value->equals(*found->second)) {
            return false;
        }
    }
    for (const auto& [key, value] : other.values) {
        if (!values.contains(key) && !value->isDefault()) {
            return false;
        }
    }
    return true;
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
    const UiEnvironment inherited = of(subtree.parentWidget());
    UiEnvironmentOverrides overrides;
    overrides.palette = !(environment.m_palette == inherited.m_palette);
    overrides.instantTooltipPresentationEnabled =
        environment.m_instantTooltipPresentationEnabled != inherited.m_instantTooltipPresentationEnabled;
    overrides.addedKeys = differingAddedKeys(environment, inherited);
    // The instant tooltips read their switch from the widget tree; keep it in step so they obey
    // this value.
    InstantTooltipAnchor::setPresentationEnabled(subtree, environment.instantTooltipPresentationEnabled());
    UiEnvironmentScope* scope = scopeOf(subtree);
    if (!scope) {
        new UiEnvironmentScope(subtree, std::move(environment), overrides);
        return;
    }
    scope->overrides = overrides;
    if (scope->value == environment) {
        return;
    }
    scope->value = std::move(environment);

    // Parents come before their children in this list, so every inner value is rebuilt from
    // its parent's new one, keeping only what the inner subtree set itself.
    QList<QPointer<QWidget>> widgets{&subtree};
    for (QWidget* child : subtree.findChildren<QWidget*>()) {
        widgets.append(child);
        if (UiEnvironmentScope* inner = scopeOf(*child)) {
            UiEnvironment updated = of(child->parentWidget());
            if (inner->overrides.palette) {
                updated.m_palette = inner->value.m_palette;
            }
            if (inner->overrides.instantTooltipPresentationEnabled) {
                updated.m_instantTooltipPresentationEnabled =
                    inner->value.m_instantTooltipPresentationEnabled;
            } else {
                InstantTooltipAnchor::setPresentationEnabled(*child,
                                                             updated.m_instantTooltipPresentationEnabled);
            }
            for (const std::type_index& key : inner->overrides.addedKeys) {
                const auto& own = UiEnvironmentAccess::keys(inner->value);
                const auto found = own.find(key);
                if (found != own.end()) {
                    UiEnvironmentAccess::keys(updated)[key] = found->second;
                } else {
                    UiEnvironmentAccess::keys(updated).erase(key);
                }
            }
            inner->value = std::move(updated);
        }
    }
    for (const QPointer<QWidget>& widget : widgets) {
        if (widget) {
            QEvent event(changeEventType());
            QCoreApplication::sendEvent(widget, &event);
        }
    }
}

void UiEnvironment::followThemeRoot(QWidget& root) {
    const AppThemeRoot* themeRoot = AppThemeRoot::of(&root);
    set(root, of(&root).withPalette(themeRoot ? themeRoot->palette() : defaultAppPalette()));
    if (themeRoot) {
        QPointer<QWidget> guard(&root);
        QObject::connect(themeRoot, &AppThemeRoot::paletteChanged, &root, [guard, themeRoot] {
            if (guard) {
                set(*guard, of(guard).withPalette(themeRoot->palette()));
            }
        });
    }
}

QEvent::Type UiEnvironment::changeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace mivo
