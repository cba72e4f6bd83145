#include "engine/logging/rule_logger_configuration.h"

#include <algorithm>

namespace mivo {

QString RuleLoggerConfiguration::filePath() const { return directory + QLatin1Char('/') + fileName; }

RuleLoggerConfiguration RuleLoggerConfiguration::standard(const StorageLocations& locations) {
    RuleLoggerConfiguration configuration;
    configuration.directory = locations.logsFolder();
    return configuration;
}

qint64 ruleLogTrimSlack(qint64 maximumTotalBytes) {
    return std::clamp<qint64>(maximumTotalBytes / 10, 65'536, 4'194'304);
}

} // namespace mivo
