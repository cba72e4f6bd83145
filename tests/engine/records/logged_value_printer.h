#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "model/json/json_writer.h"
#include "model/qt_printers.h"

#include <ostream>

namespace mivo {

// Failure output shows logged values as their JSON.
inline void PrintTo(const RuleLoggerLoggedValue& value, std::ostream* os) {
    try {
        *os << writeJson(value.toJson(), JsonLayout::Compact).toStdString();
    } catch (const std::exception& error) {
        *os << "(unwritable: " << error.what() << ')';
    }
}

} // namespace mivo
