#pragma once

// Three tables keyed by QUuid with Qt's own hash (one spaced, unformatted): the check refuses them.
// clang-format off
#include <QHash>
#include <QUuid>

// A QHash<QUuid, int> in a comment passes.
inline QHash<QUuid, int> ruleIndexes;
inline QSet< QUuid > seenRules;
inline QMultiHash<QUuid, int> runsByRule;
inline QHash<QUuidKey, int> ownKeys;
inline QHash<QString, QUuid> idsByName;
// clang-format on
