#pragma once

#include <QString>

namespace mivo {

/// The English phrase of a battery-level change mode ("fallsToOrBelow" gives "falls to or
/// below"); an unknown mode, compared exactly, gives "changes".
QString numberThresholdModeTitle(const QString& mode);

/// The text with its first user-perceived character upper-cased and the rest unchanged.
QString capitalizingFirstLetter(const QString& text);

} // namespace mivo
