#pragma once

#include "platform/browser_bridge.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mivo {

/// One browser window as its list script reported it.
struct ChromeWindowSnapshot {
    QString id;
    /// The 1-based position in the browser's own list of windows.
    qint64 creationOrder = 0;
    QString activeTabTitle;
    QString activeTabURL;
    bool isFrontmost = false;
    friend bool operator==(const ChromeWindowSnapshot&, const ChromeWindowSnapshot&) = default;
};

/// One tab of a browser window.
struct ChromeTabSnapshot {
    QString id;
    /// The window the tab was read from.
    QString windowID;
    /// 1-based.
    qint64 index = 0;
    QString title;
    QString url;
    bool isActive = false;
    friend bool operator==(const ChromeTabSnapshot&, const ChromeTabSnapshot&) = default;
};

/// The "url" parameter of a browser action after its variables were put in.
struct ChromeResolvedURLRequest {
    /// The URL to open; empty when there is none or it was refused.
    QString configuredURL;
    /// Characters of the resolved text after trimming.
    qint64 inputLength = 0;
    qint64 fragmentCount = 0;
    /// The trimmed text was not empty but was refused as a URL.
    bool invalidURLIgnored = false;
    friend bool operator==(const ChromeResolvedURLRequest&, const ChromeResolvedURLRequest&) = default;
};

/// The browser's name in logs and messages, and its identifier where its process is looked up.
inline const QString kGoogleChromeName = QStringLiteral("Google Chrome");
inline const QString kGoogleChromeBundleIdentifier = QStringLiteral("com.google.Chrome");

/// Whether `id` may be sent as a window id: one or more ASCII digits, as the browsers' own window
/// ids are. A request with anything else is not sent.
bool isBrowserWindowIdentifier(const QString& id);

/// An optional sign and decimal digits only, within the 64-bit range.
std::optional<qint64> parseDecimalInteger(const QString& text);
/// "true" in any letter case.
bool readsTrue(const QString& text);

/// One group of texts of a list script's flat answer, with its position read.
struct BrowserValueGroup {
    QStringList values;
    qint64 position = 0;
};
/// The complete groups of `groupSize` texts whose text at `positionAt` is a decimal integer, in
/// the order given; a trailing incomplete group is ignored. Empty when the script did not succeed.
QList<BrowserValueGroup> readBrowserValueGroups(const BrowserScriptResult& result, qsizetype groupSize,
                                                qsizetype positionAt);

/// Window snapshots from the flat list of five texts per window, sorted by position; groups whose
/// position is not an integer are skipped, a trailing incomplete group ignored. Empty when the
/// script did not succeed.
QList<ChromeWindowSnapshot> parseChromeWindowSnapshots(const BrowserScriptResult& result);
/// Tab snapshots of `windowID`, read as the windows are.
QList<ChromeTabSnapshot> parseChromeTabSnapshots(const BrowserScriptResult& result, const QString& windowID);

} // namespace mivo
