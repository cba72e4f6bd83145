#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace mivo {

/// An application's .desktop file, as far as the desktop needs it.
struct DesktopEntry {
    /// The desktop-file id: the file's path below its applications folder with "/" as "-",
    /// without ".desktop" ("org.gnome.Terminal").
    QString id;
    QString path;
    /// The name in the user's language where the file has one.
    QString name;
    /// The Exec value with its string escapes resolved.
    QString exec;
    QString icon;
    /// The working folder the file asks for.
    QString workingDirectory;
    QString startupWMClass;
    bool terminal = false;
    /// NoDisplay=true: the entry exists but is kept out of application lists.
    bool noDisplay = false;
    /// The MIME types (and "x-scheme-handler/<scheme>" types) the application says it opens.
    QStringList mimeTypes;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

/// Reads the [Desktop Entry] group of a file. None for anything but an application, and for a
/// hidden (deleted) one. `languages` are the user's locale names, most specific first
/// ("de_DE", "de"), for the localized name.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& content, const QString& id,
                                              const QString& path, const QStringList& languages);

/// Why an Exec line gives no command.
enum class DesktopExecError { empty, unbalancedQuote, unknownFieldCode };

/// The argument vector of an entry's Exec line, split by its quoting rules, with "%i" as
/// "--icon" and the icon, "%c" as the name, "%k" as the file's path and "%%" as "%". The codes
/// for files and URLs become `items`, each one argument: "%f" the first local file's path, "%F"
/// every local file's path, "%u" the first item, "%U" every item (a local file by its path,
/// another link by its text); without items they are dropped. Deprecated codes are dropped.
struct DesktopExecArguments {
    QStringList arguments;
    std::optional<DesktopExecError> error;
};
DesktopExecArguments desktopExecArguments(const DesktopEntry& entry, const QList<QUrl>& items = {});

/// Whether a program of this file name ("python3.11", "java", "node", "electron", "sh") runs
/// the script, module or archive it is given rather than being the application itself: many
/// applications share it, so it names none of them alone.
bool isInterpreter(const QString& programName);

/// What a command line runs: the program's file name and, for an interpreter, its script.
struct CommandIdentity {
    /// The file name of the program ("python3"); "env" and its settings are looked through.
    QString program;
    /// For an interpreter: the script (or archive, or application folder) as given, "-m <module>"
    /// for a module, empty when it runs none (code given with "-c", an interactive session).
    QString script;
};

/// The identity of `arguments`, the program first.
CommandIdentity commandIdentity(const QStringList& arguments);

/// What a window and its process say about the application they belong to.
struct ApplicationHints {
    /// The application's own claim (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE).
    QString applicationID;
    /// WM_CLASS: the class ("XTerm") and the instance ("xterm").
    QString windowClass;
    QString windowInstance;
    /// The file names of the process's executable and of its first argument.
    QString executable;
    QString command;
    /// The .desktop file the process was started from, as its launcher set it for this process
    /// (not one it inherited); empty when unknown.
    QString launchedFrom;
    /// When the process runs an interpreter: its script as an absolute path (or "-m <module>");
    /// empty when it runs none or is no interpreter.
    QString script;
};

/// The applications installed for the user: every .desktop file of the XDG applications
/// folders, the first folder winning for an id.
class DesktopEntryIndex {
public:
    DesktopEntryIndex() = default;

    /// Reads every .desktop file below `folders` (most important first). Blocking file reads:
    /// call it off the main thread.
    static DesktopEntryIndex scan(const QStringList& folders, const QStringList& languages);
    /// Calls `visit` with the id, path and first MiB of every readable .desktop file below
    /// `folders` (most important first) whose id no earlier file had: the first file of an id
    /// decides it, even when it is hidden or no application. Ids are compared in lower case.
    static void forEachDesktopFile(
        const QStringList& folders,
        const std::function<void(const QString& id, const QString& path, const QByteArray& content)>& visit);
    /// The applications of `folders` a user may choose: every application entry that is not
    /// hidden and not NoDisplay. Blocking file reads.
    static QList<DesktopEntry> installedApplications(const QStringList& folders,
                                                     const QStringList& languages);
    /// The folders of this session's applications: $XDG_DATA_HOME and $XDG_DATA_DIRS.
    static QStringList applicationFolders();
    /// The user's locale names for localized names, most specific first.
    static QStringList userLanguages();

    void insert(DesktopEntry entry);
    /// Every entry, in no particular order.
    QList<DesktopEntry> entries() const { return m_entries.values(); }
    const DesktopEntry* find(const QString& id) const;
    /// The entry that the hints name, tried in this order: the application's own id; the
    /// .desktop file it was started from; a StartupWMClass equal to the window class, then to
    /// the instance; an id, or its last dotted part, equal to the class or instance ignoring
    /// case; an Exec that runs the same program (terminal applications aside, and an entry
    /// with a StartupWMClass when the windows have another class or instance). Among equals the
    /// lowest id. An interpreter is never the same program by itself: an Exec on an interpreter
    /// runs the same program only with the same script, and a process on an interpreter is the
    /// Exec's program when its script is. An entry whose Exec runs another script on the
    /// process's interpreter is no match by its window names either.
    const DesktopEntry* match(const ApplicationHints& hints) const;
    /// The .desktop file of every id.
    QHash<QString, QString> paths() const;

private:
    QHash<QString, DesktopEntry> m_entries;
};

/// The desktop-file id of the default application for the first of `types` (most specific
/// first) that has one: the "[Default Applications]" of every mimeapps.list in `listFiles`
/// (most important first; the first installed id listed wins), then the first entry of
/// `index` (lowest id) whose MimeType lists the type.
std::optional<QString> defaultApplicationID(const QStringList& types, const QStringList& listFiles,
                                            const DesktopEntryIndex& index);
/// The mimeapps.list files of this session, most important first: $XDG_CONFIG_HOME,
/// $XDG_CONFIG_DIRS, then the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS.
QStringList mimeAppsListFiles();

} // namespace mivo
