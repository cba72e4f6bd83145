#pragma once

namespace mivo {

/// Whether every entry of a finished run reached the log file.
enum class RuleLoggerPersistenceStatus { complete, incomplete };

} // namespace mivo
