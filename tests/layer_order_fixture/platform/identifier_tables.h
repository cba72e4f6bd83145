#pragma once

// Tables keyed by identifiers: three with Qt's own hash of QUuid, which the check refuses.

#include <QHash>
#include <QUuid>

// A QHash<QUuid, int> in a comment passes.
inline QHash<QUuid, int> ruleIndexes;
inline QSet< QUuid > seenRules;
inline QMultiHash<QUuid, int> runsByRule;
inline QHash<QUuidKey, int> ownKeys;
inline QHash<QString, QUuid> idsByName;
