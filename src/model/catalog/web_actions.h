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

} // namespace mivo
