#pragma once

#include "model/configurations/rule_raw_values.h"

#include <QString>

namespace mivo {

/// What the download action shows of a download, stored under "downloadStatus" by raw value.
enum class DownloadStatusToastMode { progressAndResult, startAndResult, hidden };

template <> struct RuleRawValues<DownloadStatusToastMode> {
    static constexpr std::pair<DownloadStatusToastMode, const char*> cases[] = {
        {DownloadStatusToastMode::progressAndResult, "progress-and-result"},
        {DownloadStatusToastMode::startAndResult, "start-and-result"},
        {DownloadStatusToastMode::hidden, "hidden"},
    };
};

/// The bundle identifier of the application value that stands for "the default application"
/// in the open-URL action's "openWith"; any other application value names the one to use.
inline QString openURLDefaultApplicationBundleIdentifier() {
    return QStringLiteral("mivo.action.open-url.default");
}

} // namespace mivo
