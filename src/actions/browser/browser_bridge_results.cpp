#include "actions/browser/browser_bridge_results.h"

#include <algorithm>

namespace mivo {

bool isBrowserWindowIdentifier(const QString& id) {
    return !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<qint64> parseDecimalInteger(const QString& value) {
    qsizetype start = 0;
    if (value.startsWith(u'+') || value.startsWith(u'-')) {
        start = 1;
    }
    if (value.size() <= start) {
        return std::nullopt;
    }
    for (qsizetype at = start; at < value.size(); ++at) {
        if (value[at] < u'0' || value[at] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    // QString::toLongLong takes a leading "+" and reports overflow.
    const qint64 parsed = value.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

bool readsTrue(const QString& value) {
    return value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

QList<BrowserValueGroup> readBrowserValueGroups(const BrowserScriptResult& result, qsizetype groupSize,
                                                qsizetype positionAt) {
    QList<BrowserValueGroup> groups;
    if (!result.apiSucceeded) {
        return groups;
    }
    const QStringList& values = result.returnedValues;
    for (qsizetype at = 0; at + groupSize <= values.size(); at += groupSize) {
        const std::optional<qint64> position = parseDecimalInteger(values[at + positionAt]);
        if (!position) {
            continue;
        }
        groups.append({values.mid(at, groupSize), *position});
    }
    return groups;
}

QList<ChromeWindowSnapshot> parseChromeWindowSnapshots(const BrowserScriptResult& result) {
    QList<ChromeWindowSnapshot> windows;
    for (const auto& [group, position] : readBrowserValueGroups(result, 5, 1)) {
        windows.append({group[0], position, group[2], group[3], readsTrue(group[4])});
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const auto& a, const auto& b) { return a.creationOrder < b.creationOrder; });
    return windows;
}

QList<ChromeTabSnapshot> parseChromeTabSnapshots(const BrowserScriptResult& result, const QString& windowID) {
    QList<ChromeTabSnapshot> tabs;
    for (const auto& [group, position] : readBrowserValueGroups(result, 5, 1)) {
        tabs.append({group[0], windowID, position, group[2], group[3], readsTrue(group[4])});
    }
    return tabs;
}

} // namespace mivo
