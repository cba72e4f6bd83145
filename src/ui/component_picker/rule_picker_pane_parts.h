#pragma once

#include "platform/clock.h"
#include "shared/analytics_event.h"
#include "shared/telemetry_value.h"
#include "widgets/theme/app_palette.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace mivo {

class AutomationLinkButton;
class AutomationTextField;
class RuleNodeEditorPickerHeader;
class RulePickerPaneAnalytics;
struct RuleNodeEditorPickerHeaderConfiguration;
struct RulePickerPaneServices;

/// A plain text in a palette colour that follows the environment, deaf to the pointer.
class RulePickerPaletteText final : public QLabel {
public:
    RulePickerPaletteText(const QString& text, const QFont& font,
                          std::function<QColor(const AppPalette&)> color, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    std::function<QColor(const AppPalette&)> m_color;
};

/// The pickers' header: `header`'s title and request texts, the back action, and the request
/// button's hover and click reported through `analytics` (which must outlive the header).
RuleNodeEditorPickerHeader* makePickerPaneHeader(const RulePickerPaneServices& services,
                                                 RuleNodeEditorPickerHeaderConfiguration header,
                                                 RulePickerPaneAnalytics& analytics,
                                                 std::function<void()> back);

/// The pickers' search field: the placeholder, a magnifying glass, a clear button; Return does
/// nothing.
AutomationTextField* makePickerSearchField(const QString& placeholder);

/// A link of a picker's empty state.
struct RulePickerEmptyStateLink {
    QString title;
    std::function<void()> action;
};

/// A picker's empty state for a list of `size`: the message (`secondaryText` at 0.72, centred,
/// wrapping) over a row of links, centred and lifted by 0.22 of the height. `orText` stands
/// between the links when given.
QWidget* makePickerEmptyState(QSize size, const QString& message, qreal fontSize,
                              const QList<RulePickerEmptyStateLink>& links, const QString& orText = {});

/// The usage events of a picker pane: sent through the `PickerAnalyticsContext` of `pane`'s
/// environment, none without one.
class RulePickerPaneAnalytics final {
public:
    explicit RulePickerPaneAnalytics(const QWidget& pane)
        : m_pane(pane) {}

    /// "Component Picker - Hover Request Component" once per showing (`showingStarted` resets).
    void trackRequestHover();
    void trackRequestClick();
    void showingStarted() { m_didTrackRequestHover = false; }

    /// "Component Picker - Search" 0.35 s on `clock` after the query became `searchText`, in
    /// place of one still pending: "has_query" tells whether the text holds more than white
    /// space, "result_count" is what `resultCount` gives when the time comes; it gives none to
    /// send nothing. So a burst of typing sends one event.
    void scheduleSearch(Clock& clock, const QString& searchText,
                        std::function<std::optional<qint64>()> resultCount);
    /// Drops a pending search event.
    void cancelSearch() { m_pendingSearch.stop(); }

private:
    void track(AnalyticsEvent event, const TelemetryProperties& extra = {});

    const QWidget& m_pane;
    bool m_didTrackRequestHover = false;
    ClockTimer m_pendingSearch;
};

} // namespace mivo
