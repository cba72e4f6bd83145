#pragma once

#include "engine/status/rule_execution_item_status_snapshot.h"
#include "model/document/rule_node.h"
#include "model/schema/value_formatting.h"
#include "widgets/theme/app_theme_root.h"

#include <QEvent>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>

class QWidget;

namespace mivo {

struct RuleExecutionCanvasSnapshot;

/// What a window root hands down to every widget below it: the palette (read with
/// `appPaletteOf`) and the switches that views read instead of asking their parents. One immutable value; a
/// subtree that needs a different value copies its parent's with one key changed and sets the copy on itself.
///
/// A widget reads the value of its nearest ancestor (itself included) that has one; without any
/// it gets the palette of its theme root and every key at its default. A subtree keeps only the
/// keys it set differently from its parent: when an ancestor's value changes later, the other
/// keys follow it. A change is announced to the subtree after it happened (a
/// `UiEnvironment::changeEventType()` event to every widget of the subtree); setting the first
/// value announces nothing, so views never react on first show.
///
/// Upper layers add keys of their own types (`value<Key>()`, `with<Key>(value)`): a key is a
/// type with `using Value = …` (copyable, comparable) and `static Value defaultValue()`.
///
/// Main thread only.
class UiEnvironment final {
public:
    /// The palette of `widget`'s theme root (or the default palette), every key at its default.
    static UiEnvironment defaults(const QWidget* widget = nullptr);

    /// The instant-tooltip switch (InstantTooltipPresentationEnabledKey): instant tooltips show
    /// only where it is true. Default true.
    bool instantTooltipPresentationEnabled() const { return m_instantTooltipPresentationEnabled; }

    // The flow canvas's keys. The rule editor sets the root node, the run snapshots and the
    // dismissal count on the subtree holding the canvas and the node editor; the canvas root
    // sets the root node and the display context; the zoom canvas sets both scales.

    /// The edited rule's root node (RuleFlowRootNodeKey); none by default. Held shared, so
    /// reading the environment copies no tree; compared by value.
    const std::shared_ptr<const RuleNode>& ruleFlowRootNode() const { return m_ruleFlowRootNode; }
    /// How parameter values are shown as text (RuleFlowValueDisplayContextKey); empty by default.
    const RuleValueDisplayContext& ruleFlowValueDisplayContext() const {
        return m_ruleFlowValueDisplayContext;
    }
    /// The canvas's layout zoom scale (RuleFlowZoomScaleKey); 1 by default.
    qreal ruleFlowZoomScale() const { return m_ruleFlowZoomScale; }
    /// The canvas's visual zoom scale (RuleFlowVisualZoomScaleKey); 1 by default.
    qreal ruleFlowVisualZoomScale() const { return m_ruleFlowVisualZoomScale; }
    /// Per-item statuses of the shown run (RuleExecutionItemStatusSnapshotKey); none by default.
    const std::optional<RuleExecutionItemStatusSnapshot>& ruleExecutionItemStatusSnapshot() const {
        return m_ruleExecutionItemStatusSnapshot;
    }
    /// What the canvas shows of a live or inspected run (RuleExecutionCanvasSnapshotKey); none by
    /// default. A snapshot has no value equality: a newly made one counts as a change.
    const std::shared_ptr<const RuleExecutionCanvasSnapshot>& ruleExecutionCanvasSnapshot() const {
        return m_ruleExecutionCanvasSnapshot;
    }
    /// How often the node editor was dismissed (RuleNodeEditorDismissalGenerationKey); inline
    /// editors close their popovers when it changes. 0 by default.
    int ruleNodeEditorDismissalGeneration() const { return m_ruleNodeEditorDismissalGeneration; }

    UiEnvironment withPalette(AppPalette palette) const;
    UiEnvironment withInstantTooltipPresentationEnabled(bool enabled) const;
    UiEnvironment withRuleFlowRootNode(std::shared_ptr<const RuleNode> root) const;
    UiEnvironment withRuleFlowValueDisplayContext(RuleValueDisplayContext context) const;
    UiEnvironment withRuleFlowZoomScale(qreal scale) const;
    UiEnvironment withRuleFlowVisualZoomScale(qreal scale) const;
    UiEnvironment
    withRuleExecutionItemStatusSnapshot(std::optional<RuleExecutionItemStatusSnapshot> snapshot) const;
    UiEnvironment
    withRuleExecutionCanvasSnapshot(std::shared_ptr<const RuleExecutionCanvasSnapshot> snapshot) const;
    UiEnvironment withRuleNodeEditorDismissalGeneration(int generation) const;

    /// The value of an added key; its default while no writer set one.
    template <typename Key> typename Key::Value value() const {
        const auto found = m_addedKeys.values.find(std::type_index(typeid(Key)));
        if (found == m_addedKeys.values.end()) {
            return Key::defaultValue();
        }
        return static_cast<const KeyValue<typename Key::Value>&>(*found->second).value;
    }
    template <typename Key> UiEnvironment with(typename Key::Value value) const {
        UiEnvironment copy = *this;
        copy.m_addedKeys.values[std::type_index(typeid(Key))] =
            std::make_shared<KeyValue<typename Key::Value>>(std::move(value), Key::defaultValue());
        return copy;
    }

    /// The value `widget` sees.
    static UiEnvironment of(const QWidget* widget);
    /// Gives `subtree` its own value. When the subtree already had one and it differs, every
    /// widget of the subtree then receives a change event.
    static void set(QWidget& subtree, UiEnvironment environment);

    /// Keeps `root`'s palette in step with its theme root (`AppThemeRoot`, found from `root`):
    /// sets it now and after every palette change.
    static void followThemeRoot(QWidget& root);

    /// The type of the change event. QWidget hands an event of this type to event(), never to
    /// changeEvent().
    static QEvent::Type changeEventType();
    /// Calls `changed` each time a change is announced to `widget`, for as long as the widget
    /// lives: for a widget that only has to restyle or repaint on a change.
    static void onChange(QWidget& widget, std::function<void()> changed);

    /// Key by key, each with its value type's equality.
    bool operator==(const UiEnvironment& other) const;

private:
    friend struct UiEnvironmentKeys;
    friend const AppPalette& appPaletteOf(const QWidget* widget);
    friend class UiEnvironmentAccess;
    UiEnvironment() = default;

    struct AnyKeyValue {
        virtual ~AnyKeyValue() = default;
        virtual bool equals(const AnyKeyValue& other) const = 0;
        virtual bool isDefault() const = 0;
    };
    template <typename T> struct KeyValue final : AnyKeyValue {
        KeyValue(T value, const T& defaultValue)
            : value(std::move(value))
            , isDefaultValue(this->value == defaultValue) {}
        bool equals(const AnyKeyValue& other) const override {
            return value == static_cast<const KeyValue&>(other).value;
        }
        bool isDefault() const override { return isDefaultValue; }
        T value;
        bool isDefaultValue;
    };
    /// The added keys that were set; a missing key equals its default.
    struct AddedKeys {
        std::map<std::type_index, std::shared_ptr<const AnyKeyValue>> values;
        bool operator==(const AddedKeys& other) const;
    };

    /// A copy with one key changed.
    template <auto member, typename T> UiEnvironment with(T value) const {
        UiEnvironment copy = *this;
        copy.*member = std::move(value);
        return copy;
    }

    AppPalette m_palette;
    bool m_instantTooltipPresentationEnabled = true;
    std::shared_ptr<const RuleNode> m_ruleFlowRootNode;
    RuleValueDisplayContext m_ruleFlowValueDisplayContext;
    qreal m_ruleFlowZoomScale = 1;
    qreal m_ruleFlowVisualZoomScale = 1;
    std::optional<RuleExecutionItemStatusSnapshot> m_ruleExecutionItemStatusSnapshot;
    std::shared_ptr<const RuleExecutionCanvasSnapshot> m_ruleExecutionCanvasSnapshot;
    int m_ruleNodeEditorDismissalGeneration = 0;
    AddedKeys m_addedKeys;
};

} // namespace mivo
