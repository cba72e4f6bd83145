#pragma once

#include "widgets/theme/app_palette.h"

#include <QEvent>
#include <map>
#include <memory>
#include <typeindex>

class QWidget;

namespace mivo {

/// What a window root hands down to every widget below it: the palette and the switches that
/// views read instead of asking their parents. One immutable value; a subtree that needs a
/// different value copies its parent's with one key changed and sets the copy on itself.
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

    const AppPalette& palette() const { return m_palette; }
    /// The instant-tooltip switch (InstantTooltipPresentationEnabledKey): instant tooltips show
    /// only where it is true. Default true.
    bool instantTooltipPresentationEnabled() const { return m_instantTooltipPresentationEnabled; }

    UiEnvironment withPalette(AppPalette palette) const;
    UiEnvironment withInstantTooltipPresentationEnabled(bool enabled) const;

    /// The value of an added key; its default while no writer set one.
    template <typename Key> typename Key::Value value() const {
        const auto found = m_keys.values.find(std::type_index(typeid(Key)));
        if (found == m_keys.values.end()) {
            return Key::defaultValue();
        }
        return static_cast<const KeyValue<typename Key::Value>&>(*found->second).value;
    }
    template <typename Key> UiEnvironment with(typename Key::Value value) const {
        UiEnvironment copy = *this;
        copy.m_keys.values[std::type_index(typeid(Key))] =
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

    /// The type of the change event.
    static QEvent::Type changeEventType();

    bool operator==(const UiEnvironment&) const = default;

private:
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
    friend class UiEnvironmentAccess;

    AppPalette m_palette;
    bool m_instantTooltipPresentationEnabled = true;
    AddedKeys m_keys;
};

} // namespace mivo
