#pragma once

#include <QList>
#include <QString>

namespace mivo {

/// One fixed entry of a value menu: the stored text and the title shown.
struct RuleValueMenuOption {
    QString id;
    QString title;

    friend bool operator==(const RuleValueMenuOption&, const RuleValueMenuOption&) = default;
};

} // namespace mivo
