#include "ui/controls/text/rule_inline_variable_picker.h"

#include "model/catalog/variable_resolution.h"
#include "platform/settings.h"
#include "shared/localization.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QHBoxLayout>
#include <QSet>

namespace mivo {
namespace RuleInlineVariableMenu {
namespace {

const QString kCustomVariablesCategory = QStringLiteral("Custom Variables");

FloatingContextMenuItem header(const QString& title) {
    FloatingContextMenuItem item;
    item.title = title;
    item.role = FloatingContextMenuItem::Role::informational;
    item.isEnabled = false;
    return item;
}

bool isSelected(const RuleVariableSelection& selection, const RuleAvailableVariable& variable) {
    return selection.get() == variable.reference;
}

/// One entry per variable; choosing one writes the selection and, when `remember` is given,
/// records the key there.
QList<FloatingContextMenuItem> variableEntries(const QList<RuleAvailableVariable>& variables,
                                               const RuleVariableSelection& selection, Settings* remember,
                                               bool showsCheckMarks = true) {
    QList<FloatingContextMenuItem> entries;
    const QStringList titles = distinctVariableTitles(variables);
    for (qsizetype i = 0; i < variables.size(); ++i) {
        const RuleAvailableVariable& variable = variables[i];
        FloatingContextMenuItem item;
        item.title = titles[i];
        if (showsCheckMarks && isSelected(selection, variable)) {
            item.systemImage = QStringLiteral("checkmark");
        }
        item.action = [selection, remember, reference = variable.reference] {
            selection.set(reference);
            if (remember) {
                recordRecentVariable(*remember, reference.key);
            }
        };
        entries.append(std::move(item));
    }
    return entries;
}

FloatingContextMenuItem moreEntry(QList<FloatingContextMenuItem> submenu, bool checked) {
    FloatingContextMenuItem item;
    item.title = QStringLiteral("More…");
    if (checked) {
        item.systemImage = QStringLiteral("checkmark");
    }
    item.submenuItems = std::move(submenu);
    return item;
}

FloatingContextMenuItem groupEntry(const QString& title, const QList<RuleAvailableVariable>& accepted,
                                   const RuleVariableSelection& selection) {
    FloatingContextMenuItem item;
    item.title = title;
    if (std::any_of(accepted.begin(), accepted.end(),
                    [&](const RuleAvailableVariable& variable) { return isSelected(selection, variable); })) {
        item.systemImage = QStringLiteral("checkmark");
    }
    item.submenuItems = variableEntries(accepted, selection, nullptr);
    return item;
}

bool holdsCustomVariables(const RuleActionVariableGroup& group) {
    return std::any_of(group.variables.begin(), group.variables.end(),
                       [](const RuleAvailableVariable& variable) {
                           return variable.categoryTitle == kCustomVariablesCategory;
                       });
}

RuleVariableFilter filterOf(RuleVariablePredicate supportsVariable) {
    return [supportsVariable = std::move(supportsVariable)](const QList<RuleAvailableVariable>& variables) {
        QList<RuleAvailableVariable> accepted;
        for (const RuleAvailableVariable& variable : variables) {
            if (variable.usage == RuleVariableUsage::reusableValue && supportsVariable(variable)) {
                accepted.append(variable);
            }
        }
        return accepted;
    };
}

} // namespace

QList<RuleAvailableVariable> featuredCommonVariables(const QList<RuleAvailableVariable>& accepted) {
    QList<RuleAvailableVariable> featured;
    qsizetype start = 0;
    while (start < accepted.size()) {
        qsizetype end = start + 1;
        while (end < accepted.size() && accepted[end].categoryTitle == accepted[start].categoryTitle) {
            ++end;
        }
        if (featured.size() + (end - start) > maximumFeaturedCommonVariables) {
            break;
        }
        featured.append(accepted.mid(start, end - start));
        start = end;
    }
    return featured;
}

QList<RuleAvailableVariable> recentVariables(const Settings& settings,
                                             const QList<RuleAvailableVariable>& accepted) {
    QHash<QString, RuleAvailableVariable> byKey;
    for (const RuleAvailableVariable& variable : accepted) {
        byKey.insert(variable.reference.key, variable);
    }
    QList<RuleAvailableVariable> recents;
    for (const QString& key : settings.stringListValue(recentVariablesKey)) {
        if (const auto found = byKey.constFind(key); found != byKey.constEnd()) {
            recents.append(*found);
        }
    }
    return recents;
}

void recordRecentVariable(Settings& settings, const QString& key) {
    QStringList keys = settings.stringListValue(recentVariablesKey);
    keys.removeAll(key);
    keys.prepend(key);
    while (keys.size() > maximumRecentVariables) {
        keys.removeLast();
    }
    settings.setValue(recentVariablesKey, keys);
}

QList<FloatingContextMenuItem> filteredMenuItems(Settings& settings, const RuleVariableScope& scope,
                                                 RuleVariableSelection selection,
                                                 const RuleVariableFilter& filter) {
    QList<FloatingContextMenuItem> items;
    const QList<RuleAvailableVariable> common = filter(scope.commonVariables);
    const QList<RuleAvailableVariable> featured = featuredCommonVariables(common);
    QSet<QString> featuredKeys;
    for (const RuleAvailableVariable& variable : featured) {
        featuredKeys.insert(variable.reference.key);
    }
    QList<RuleAvailableVariable> others;
    for (const RuleAvailableVariable& variable : common) {
        if (!featuredKeys.contains(variable.reference.key)) {
            others.append(variable);
        }
    }
    const QList<RuleAvailableVariable> recents = recentVariables(settings, common);

    if (!recents.isEmpty()) {
        items.append(header(QStringLiteral("Recently Used Variables")));
        items.append(variableEntries(recents.mid(0, recentEntriesShown), selection, &settings, false));
        if (recents.size() > recentEntriesShown) {
            items.append(moreEntry(
                variableEntries(recents.mid(recentEntriesShown), selection, &settings, false), false));
        }
        items.append(FloatingContextMenuItem::sharedSeparator());
    }
    if (!common.isEmpty()) {
        items.append(header(QStringLiteral("Common Variables")));
        items.append(variableEntries(featured, selection, &settings));
        if (!others.isEmpty()) {
            const bool checked =
                std::any_of(others.begin(), others.end(),
                            [&](const RuleAvailableVariable& v) { return isSelected(selection, v); });
            items.append(moreEntry(variableEntries(others, selection, &settings), checked));
        }
    }
    const auto appendGroups = [&](const QString& title,
                                  const QList<std::pair<QString, QList<RuleAvailableVariable>>>& groups) {
        if (groups.isEmpty()) {
            return;
        }
        items.append(FloatingContextMenuItem::sharedSeparator());
        items.append(header(title));
        for (const auto& [groupTitle, accepted] : groups) {
            items.append(groupEntry(groupTitle, accepted, selection));
        }
    };
    QList<std::pair<QString, QList<RuleAvailableVariable>>> triggerGroups;
    for (const RuleTriggerVariableGroup& group : scope.triggerVariableGroups) {
        if (const auto accepted = filter(group.variables); !accepted.isEmpty()) {
            triggerGroups.append({group.title, accepted});
        }
    }
    QList<std::pair<QString, QList<RuleAvailableVariable>>> actionGroups;
    QList<std::pair<QString, QList<RuleAvailableVariable>>> customGroups;
    for (const RuleActionVariableGroup& group : scope.actionVariableGroups) {
        if (const auto accepted = filter(group.variables); !accepted.isEmpty()) {
            (holdsCustomVariables(group) ? customGroups : actionGroups).append({group.title, accepted});
        }
    }
    appendGroups(QStringLiteral("Trigger Variables"), triggerGroups);
    appendGroups(QStringLiteral("Action Variables"), actionGroups);
    appendGroups(kCustomVariablesCategory, customGroups);
    if (items.isEmpty()) {
        items.append(header(QStringLiteral("No Variables Available")));
    }
    return items;
}

QList<FloatingContextMenuItem> menuItems(Settings& settings, const RuleVariableScope& scope,
                                         RuleVariableSelection selection,
                                         const RuleVariablePredicate& supportsVariable) {
    return filteredMenuItems(settings, scope, std::move(selection), filterOf(supportsVariable));
}

QList<FloatingContextMenuItem> booleanVariableMenuItems(Settings& settings, const RuleVariableScope& scope,
                                                        RuleVariableSelection selection) {
    return menuItems(settings, scope, std::move(selection), [](const RuleAvailableVariable& variable) {
        return variable.schema.valueType == RuleValueType::boolean;
    });
}

QList<FloatingContextMenuItem> windowVariableMenuItems(Settings& settings, const RuleVariableScope& scope,
                                                       RuleVariableSelection selection) {
    return menuItems(settings, scope, std::move(selection), [](const RuleAvailableVariable& variable) {
        return variable.schema == RuleValueSchema::window();
    });
}

} // namespace RuleInlineVariableMenu

RuleInlineVariableLabelState
RuleInlineVariableLabelState::make(const RuleInlineVariableLabelConfiguration& configuration,
                                   const std::optional<RuleVariableReference>& selection) {
    RuleInlineVariableLabelState state;
    if (!selection) {
        state.displayText = configuration.placeholder;
        return state;
    }
    std::optional<RuleAvailableVariable> resolved;
    for (const RuleAvailableVariable& variable : configuration.scope.allVariables()) {
        if (variable.reference == *selection &&
            (!configuration.supportsVariable || configuration.supportsVariable(variable))) {
            resolved = variable;
            break;
        }
    }
    if (!resolved) {
        const QString title = localizedVariableTitle(*selection);
        state.displayText = title;
        state.tone = Tone::unresolved;
        state.mark = {RuleVariableHintKind::unavailable,
                      localizedAppStringWithBoldArguments(
                          QStringLiteral("variable.unavailable-reference-help"),
                          QStringLiteral("{variable} is unavailable. Replace or remove it."),
                          {{QStringLiteral("variable"), title}})};
        return state;
    }
    state.displayText = resolved->title;
    state.tone = Tone::active;
    if (const auto help = configuration.scope.availabilityHelp(*selection)) {
        state.mark = {RuleVariableHintKind::availability, *help};
    }
    if (configuration.selectionInfo) {
        state.info = configuration.selectionInfo(*resolved);
    }
    return state;
}

RuleInlineVariableValueLabel::RuleInlineVariableValueLabel(Clock& clock,
                                                           RuleInlineVariableLabelConfiguration configuration,
                                                           RuleVariableSelection selection, bool showsChevron,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration))
    , m_selection(std::move(selection))
    , m_mark(new RuleVariableHint(clock, RuleVariableHintKind::availability, {}, 11))
    , m_info(new RuleVariableHint(clock, RuleVariableHintKind::info, {}, 11))
    , m_text(new RuleInlineTextLabel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* inner = new QHBoxLayout;
    inner->setSpacing(RuleInlineControlMetrics::contentSpacing);
    inner->setContentsMargins(0, 0, RuleInlineControlMetrics::trailingPadding, 0);
    inner->addWidget(m_mark);
    inner->addWidget(m_info);
    inner->addWidget(m_text);
    row->addLayout(inner);
    if (showsChevron) {
        row->addWidget(new RuleInlineDropdownAccessory(false));
    }
    m_text->setMaximumTextWidth(180);
    setFixedHeight(RuleInlineControlMetrics::height);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    refresh();
}

void RuleInlineVariableValueLabel::setConfiguration(RuleInlineVariableLabelConfiguration configuration) {
    m_configuration = std::move(configuration);
    refresh();
}

void RuleInlineVariableValueLabel::refresh() {
    m_state = RuleInlineVariableLabelState::make(m_configuration, m_selection.get());
    const AppPalette palette = appPaletteOf(this);
    m_text->setText(m_state.displayText);
    switch (m_state.tone) {
    case RuleInlineVariableLabelState::Tone::placeholder:
        m_text->setColor(palette.inlineControl.inactiveForeground);
        break;
    case RuleInlineVariableLabelState::Tone::unresolved:
        m_text->setColor(withOpacity(palette.secondaryText, 0.7));
        break;
    case RuleInlineVariableLabelState::Tone::active:
        m_text->setColor(palette.activeForeground);
        break;
    }
    m_mark->setVisible(m_state.mark.has_value());
    if (m_state.mark) {
        m_mark->setHint(m_state.mark->first, m_state.mark->second);
    }
    m_info->setVisible(m_state.info.has_value());
    if (m_state.info) {
        m_info->setHint(RuleVariableHintKind::info, *m_state.info);
    }
}

bool RuleInlineVariableValueLabel::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    }
    return QWidget::event(event);
}

RuleInlineVariablePicker::RuleInlineVariablePicker(Clock& clock, Settings& settings,
                                                   RuleInlineVariableLabelConfiguration configuration,
                                                   RuleVariableSelection selection, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_configuration(std::move(configuration)) {
    // A choice from the menu redraws the capsule once the menu is gone.
    m_selection = {selection.get, [this, set = selection.set](std::optional<RuleVariableReference> value) {
                       set(std::move(value));
                       QMetaObject::invokeMethod(this, &RuleInlineVariablePicker::refresh,
                                                 Qt::QueuedConnection);
                   }};
    auto* shell = new RuleInlineControlShell(true);
    m_label = new RuleInlineVariableValueLabel(clock, m_configuration, selection, true);
    shell->contentLayout()->addWidget(m_label);
    m_button = makeRuleInlineMenuButton({}, NativeMenuPresentationAnchor::controlLeading, shell);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void RuleInlineVariablePicker::setConfiguration(RuleInlineVariableLabelConfiguration configuration) {
    m_configuration = std::move(configuration);
    m_label->setConfiguration(m_configuration);
    refresh();
}

QList<FloatingContextMenuItem> RuleInlineVariablePicker::menuItems() const {
    return RuleInlineVariableMenu::menuItems(m_settings, m_configuration.scope, m_selection,
                                             m_configuration.supportsVariable);
}

void RuleInlineVariablePicker::refresh() {
    m_label->refresh();
    m_button->setItems(menuItems());
}

} // namespace mivo
