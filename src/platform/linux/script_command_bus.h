#pragma once

#include "platform/linux/script_command_bus_names.h"

#include <QString>

namespace mivo::script_command_bus {

/// The names of script_command_bus_names.h as Qt's bus calls take them.
inline const QString kService = QString::fromLatin1(kServiceName);
inline const QString kPath = QString::fromLatin1(kPathName);
inline const QString kInterface = QString::fromLatin1(kInterfaceName);
inline const QString kTriggerMethod = QString::fromLatin1(kTriggerMethodName);
inline const QString kOpenUrlsMethod = QString::fromLatin1(kOpenUrlsMethodName);
inline const QString kReportUnopenedUrlsMethod = QString::fromLatin1(kReportUnopenedUrlsMethodName);
inline const QString kRefusedError = QString::fromLatin1(kRefusedErrorName);
inline const QString kAccessDeniedError = QString::fromLatin1(kAccessDeniedErrorName);

} // namespace mivo::script_command_bus
