#include "ui/component_picker/rule_picker_pane_parts.h"

#include "ui/component_picker/rule_node_editor_chrome.h"
#include "ui/component_picker/rule_picker_pane_services.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/text_field.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mivo {

RulePickerPaletteText::RulePickerPaletteText(const QString& text, const QFont& font,
                                             std::function<QColor(const AppPalette&)> color, QWidget* parent)
    : QLabel(parent)
    , m_color(std::move(color)) {
    UiEnvironment::onChange(*this, [this] { applyColor(); });
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applyColor();
}

void RulePickerPaletteText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        applyColor();
    }
    QLabel::changeEvent(event);
}

void RulePickerPaletteText::applyColor() {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, m_color(appPaletteOf(this)));
    setPalette(colors);
}

RuleNodeEditorPickerHeader* makePickerPaneHeader(const RulePickerPaneServices& services,
                                                 RuleNodeEditorPickerHeaderConfiguration header,
                                                 RulePickerPaneAnalytics& analytics,
                                                 std::function<void()> back) {
    header.back = std::move(back);
    header.requestHover = [&analytics] {
        analytics.trackRequestHover();
    };
    header.requestClick = [&analytics] {
        analytics.trackRequestClick();
    };
    return new RuleNodeEditorPickerHeader(*services.clock, services.supportLink, std::move(header));
}

AutomationTextField* makePickerSearchField(const QString& placeholder) {
    AutomationTextField::Configuration field;
    field.placeholder = placeholder;
    field.leadingSystemName = QStringLiteral("magnifyingglass");
    field.showsClearButton = true;
    field.onSubmit = [] {
    };
    return new AutomationTextField(std::move(field));
}

QWidget* makePickerEmptyState(QSize size, const QString& message, qreal fontSize,
                              const QList<RulePickerEmptyStateLink>& links, const QString& orText) {
    auto* state = new QWidget;
    state->setObjectName(QStringLiteral("emptyState"));
    auto* outer = new QVBoxLayout(state);
    // Centred in the list, then lifted by 0.22 of its height.
    outer->setContentsMargins(14, 0, 14, int(size.height() * 0.44));
    outer->setSpacing(5);
    outer->addStretch(1);
    auto* text = new RulePickerPaletteText(
        message, systemFont(fontSize, QFont::Medium),
        [](const AppPalette& palette) { return withOpacity(palette.secondaryText, 0.72); });
    text->setObjectName(QStringLiteral("emptyStateMessage"));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    outer->addWidget(text);
    if (!links.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addStretch(1);
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (i > 0 && !orText.isEmpty()) {
                auto* between =
                    new RulePickerPaletteText(orText, systemFont(fontSize), [](const AppPalette& palette) {
                        return withOpacity(palette.secondaryText, 0.64);
                    });
                between->setObjectName(QStringLiteral("emptyStateOr"));
                row->addWidget(between);
            }
            AutomationLinkButtonConfiguration link;
            link.title = links[i].title;
            link.fontSize = fontSize;
            link.action = links[i].action;
            row->addWidget(new AutomationLinkButton(link));
        }
        row->addStretch(1);
        outer->addLayout(row);
    }
    outer->addStretch(1);
    return state;
}

void RulePickerPaneAnalytics::trackRequestHover() {
    if (m_didTrackRequestHover) {
        return;
    }
    m_didTrackRequestHover = true;
    track(AnalyticsEvent::componentPickerHoverRequestComponent);
}

void RulePickerPaneAnalytics::trackRequestClick() {
    track(AnalyticsEvent::componentPickerClickRequestComponent);
}

void RulePickerPaneAnalytics::scheduleSearch(Clock& clock, const QString& searchText,
                                             std::function<std::optional<qint64>()> resultCount) {
    using namespace std::chrono_literals;
    m_pendingSearch.stop();
    const bool hasQuery = !searchText.trimmed().isEmpty();
    m_pendingSearch = clock.startTimer(350ms, [this, hasQuery, resultCount = std::move(resultCount)] {
        if (const std::optional<qint64> count = resultCount()) {
            track(AnalyticsEvent::componentPickerSearch,
                  {{QStringLiteral("has_query"), hasQuery}, {QStringLiteral("result_count"), *count}});
        }
    });
}

void RulePickerPaneAnalytics::track(AnalyticsEvent event, const TelemetryProperties& extra) {
    if (const auto context = UiEnvironment::of(&m_pane).value<PickerAnalyticsContextKey>()) {
        context->track(event, extra);
    }
}

} // namespace mivo
