#include "widgets/environment/ui_environment.h"

#include "engine/status/rule_execution_canvas_snapshot.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/theme/app_theme_root.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <bitset>
#include <set>

namespace mivo {

/// Every key once: how two values compare in it and how it is carried from one value to
/// another. Overrides, equality and inheritance all go through this table.
struct UiEnvironmentKeys {
    struct Key {
        bool (*same)(const UiEnvironment&, const UiEnvironment&);
        void (*take)(UiEnvironment& to, const UiEnvironment& from);
    };

    template <typename T> static bool sameValue(const T& a, const T& b) { return a == b; }
    static bool sameValue(const std::shared_ptr<const RuleNode>& a,
                          const std::shared_ptr<const RuleNode>& b) {
        return a == b || (a && b && *a == *b);
    }

    template <auto member> static constexpr Key key() {
        return {
            [](const UiEnvironment& a, const UiEnvironment& b) { return sameValue(a.*member, b.*member); },
            [](UiEnvironment& to, const UiEnvironment& from) {
                to.*member = from.*member;
            }};
    }

    /// The place of the instant-tooltip switch in the table below.
    static constexpr std::size_t instantTooltipIndex = 1;

    static const auto& all() {
        static constexpr std::array keys{
            key<&UiEnvironment::m_palette>(),
            key<&UiEnvironment::m_instantTooltipPresentationEnabled>(),
            key<&UiEnvironment::m_ruleFlowRootNode>(),
            key<&UiEnvironment::m_ruleFlowValueDisplayContext>(),
            key<&UiEnvironment::m_ruleFlowZoomScale>(),
            key<&UiEnvironment::m_ruleFlowVisualZoomScale>(),
            key<&UiEnvironment::m_ruleExecutionItemStatusSnapshot>(),
            key<&UiEnvironment::m_ruleExecutionCanvasSnapshot>(),
            key<&UiEnvironment::m_ruleNodeEditorDismissalGeneration>(),
        };
        return keys;
    }
};

/// Reaches the added keys of a value for the scope bookkeeping below.
class UiEnvironmentAccess {
public:
    static auto& keys(UiEnvironment& environment) { return environment.m_addedKeys.values; }
    static const auto& keys(const UiEnvironment& environment) { return environment.m_addedKeys.values; }
};

namespace {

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

/// The keys a subtree set differently from its parent, by their place in the key table.
using UiEnvironmentOverrides =
    std::bitset<std::tuple_size_v<std::decay_t<decltype(UiEnvironmentKeys::all())>>>;

UiEnvironmentOverrides overridesOf(const UiEnvironment& value, const UiEnvironment& inherited) {
    UiEnvironmentOverrides overrides;
    const auto& keys = UiEnvironmentKeys::all();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        overrides[i] = !keys[i].same(value, inherited);
    }
    return overrides;
}

/// Holds the value a widget was given, as a direct child object of that widget.
class UiEnvironmentScope final : public QObject {
public:
    UiEnvironmentScope(QWidget& owner, UiEnvironment environment, UiEnvironmentOverrides overrides,
                       std::set<std::type_index> addedOverrides)
        : QObject(&owner)
        , value(std::move(environment))
        , overrides(overrides)
        , addedOverrides(std::move(addedOverrides)) {}
    UiEnvironment value;
    UiEnvironmentOverrides overrides;
    /// The added keys set differently from the parent.
    std::set<std::type_index> addedOverrides;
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

namespace {

const AppPalette& themeRootPalette(const QWidget* widget) {
    const AppThemeRoot* root = AppThemeRoot::of(widget);
    return root ? root->palette() : defaultAppPalette();
}

} // namespace

const AppPalette& appPaletteOf(const QWidget* widget) {
    // The value `UiEnvironment::of` would copy, read where it is kept.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const UiEnvironmentScope* scope = scopeOf(*w)) {
            return scope->value.m_palette;
        }
    }
    return themeRootPalette(widget);
}

UiEnvironment UiEnvironment::defaults(const QWidget* widget) {
    UiEnvironment environment;
    environment.m_palette = themeRootPalette(widget);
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

UiEnvironment UiEnvironment::withRuleFlowRootNode(std::shared_ptr<const RuleNode> root) const {
    return with<&UiEnvironment::m_ruleFlowRootNode>(std::move(root));
}

UiEnvironment UiEnvironment::withRuleFlowValueDisplayContext(RuleValueDisplayContext context) const {
    return with<&UiEnvironment::m_ruleFlowValueDisplayContext>(std::move(context));
}

UiEnvironment UiEnvironment::withRuleFlowZoomScale(qreal scale) const {
    return with<&UiEnvironment::m_ruleFlowZoomScale>(scale);
}

UiEnvironment UiEnvironment::withRuleFlowVisualZoomScale(qreal scale) const {
    return with<&UiEnvironment::m_ruleFlowVisualZoomScale>(scale);
}

UiEnvironment UiEnvironment::withRuleExecutionItemStatusSnapshot(
    std::optional<RuleExecutionItemStatusSnapshot> snapshot) const {
    return with<&UiEnvironment::m_ruleExecutionItemStatusSnapshot>(std::move(snapshot));
}

UiEnvironment UiEnvironment::withRuleExecutionCanvasSnapshot(
    std::shared_ptr<const RuleExecutionCanvasSnapshot> snapshot) const {
    return with<&UiEnvironment::m_ruleExecutionCanvasSnapshot>(std::move(snapshot));
}

UiEnvironment UiEnvironment::withRuleNodeEditorDismissalGeneration(int generation) const {
    return with<&UiEnvironment::m_ruleNodeEditorDismissalGeneration>(generation);
}

bool UiEnvironment::operator==(const UiEnvironment& other) const {
    const auto& keys = UiEnvironmentKeys::all();
    return std::all_of(keys.begin(), keys.end(), [&](const auto& key) { return key.same(*this, other); }) &&
           m_addedKeys == other.m_addedKeys;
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
    const UiEnvironmentOverrides overrides = overridesOf(environment, inherited);
    std::set<std::type_index> addedOverrides = differingAddedKeys(environment, inherited);
    // The instant tooltips read their switch from the widget tree; keep it in step so they obey
    // this value.
    InstantTooltipAnchor::setPresentationEnabled(subtree, environment.instantTooltipPresentationEnabled());
    UiEnvironmentScope* scope = scopeOf(subtree);
    if (!scope) {
        new UiEnvironmentScope(subtree, std::move(environment), overrides, std::move(addedOverrides));
        return;
    }
    scope->overrides = overrides;
    scope->addedOverrides = std::move(addedOverrides);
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
            const auto& keys = UiEnvironmentKeys::all();
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (inner->overrides[i]) {
                    keys[i].take(updated, inner->value);
                }
            }
            for (const std::type_index& key : inner->addedOverrides) {
                const auto& own = UiEnvironmentAccess::keys(inner->value);
                const auto found = own.find(key);
                if (found != own.end()) {
                    UiEnvironmentAccess::keys(updated)[key] = found->second;
                } else {
                    UiEnvironmentAccess::keys(updated).erase(key);
                }
            }
            if (!inner->overrides[UiEnvironmentKeys::instantTooltipIndex]) {
                InstantTooltipAnchor::setPresentationEnabled(*child,
                                                             updated.m_instantTooltipPresentationEnabled);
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

namespace {

/// Watches one widget's events for the change announcement; lives as the widget's child.
class UiEnvironmentChangeFollower final : public QObject {
public:
    UiEnvironmentChangeFollower(QWidget& widget, std::function<void()> changed)
        : QObject(&widget)
        , m_changed(std::move(changed)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == UiEnvironment::changeEventType()) {
            m_changed();
        }
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

void UiEnvironment::onChange(QWidget& widget, std::function<void()> changed) {
    new UiEnvironmentChangeFollower(widget, std::move(changed));
}

QEvent::Type UiEnvironment::changeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace mivo
