#pragma once

#include <QString>
#include <exception>

namespace mivo {

/// The one sentence a failure shows as: a coded error's message, else what the error says.
QString errorDescription(const std::exception_ptr& error);

} // namespace mivo
