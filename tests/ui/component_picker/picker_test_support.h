#pragma once

#include "model/definitions/rule_component_definition.h"

#include <QApplication>
#include <QString>
#include <optional>

namespace mivo::test {

/// A definition of the picker's tests: `key` in `category`, optionally in an application's
/// subgroup.
inline RuleComponentDefinition pickerDefinition(const QString& key, RuleComponentKind kind,
                                                const QString& category,
                                                std::optional<QString> pickerGroup = std::nullopt,
                                                std::optional<qint64> pickerGroupSortOrder = std::nullopt,
                                                std::optional<qint64> sortOrder = std::nullopt) {
    RuleComponentDefinition definition;
    definition.key = RuleComponentKey(key);
    definition.kind = kind;
    definition.category.rawValue = category;
    definition.title = QStringLiteral("Title of ") + key;
    definition.description = QStringLiteral("What ") + key + QStringLiteral(" does.");
    definition.pickerGroup = std::move(pickerGroup);
    definition.pickerGroupSortOrder = pickerGroupSortOrder;
    definition.sortOrder = sortOrder;
    return definition;
}

/// Runs what the event loop has queued (the lists' "next turn" steps), several turns deep.
inline void runTurns(int turns = 6) {
    for (int i = 0; i < turns; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

} // namespace mivo::test
