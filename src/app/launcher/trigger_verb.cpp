#include "app/launcher/trigger_verb.h"

#include "app/launcher/printed_answer.h"
#include "app/launcher/unix_bus_call.h"
#include "platform/linux/script_command_bus_names.h"
#include "platform/linux/session_bus_address.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace mivo {

namespace {

using namespace script_command_bus;
constexpr auto kTimeout = std::chrono::seconds(10);
/// The exit codes of a command Mivo took and started nothing for.
constexpr int kNoSuchRuleExit = 3;
constexpr int kNotStartedExit = 4;

/// The kinds a caller can send on Linux: the AppleScript trigger has no counterpart here, so a
/// rule of that kind never runs and the command does not offer it.
constexpr const char* kOfferedKinds[] = {"shell", "python"};
constexpr const char* kOfferedKindNames = "shell or python";

int fail(const std::string& message) {
    std::fprintf(stderr, "mivo trigger: %s\n", message.c_str());
    return 1;
}

/// `text` as valid UTF-8, each byte of a malformed sequence replaced with U+FFFD (D-Bus strings
/// must be valid UTF-8).
std::string validUtf8(const std::string& text) {
    std::string valid;
    valid.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        unsigned int codePoint = 0;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            codePoint = lead & 0x1fu;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            codePoint = lead & 0x0fu;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            codePoint = lead & 0x07u;
        }
        bool wellFormed = length != 0 && i + length <= size;
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            wellFormed = (bytes[i + k] & 0xc0u) == 0x80u;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        wellFormed = wellFormed && !(length == 3 && codePoint < 0x800) &&
                     !(codePoint >= 0xd800 && codePoint <= 0xdfff) && !(length == 4 && codePoint < 0x10000) &&
                     codePoint <= 0x10ffff;
        if (wellFormed) {
            valid.append(text, i, length);
            i += length;
        } else {
            valid.append("\xef\xbf\xbd");
            ++i;
        }
    }
    return valid;
}

/// The file name the command was typed as ("mivo"), not the folders it was found in.
std::string invokedName(const char* argv0) {
    std::string name = argv0 != nullptr ? argv0 : "";
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    return name.empty() ? std::string("mivo") : name;
}

std::string helpText(const std::string& program) {
    return "Usage: " + program +
           " [options] trigger [parameter]\n"
           "Starts the rules whose script trigger matches the kind.\n"
           "\n"
           "Options:\n"
           "  --kind <kind>     shell or python.\n"
           "  --payload <json>  A JSON object for the rule.\n"
           "  -h, --help        Show this help and exit.\n"
           "\n"
           "Arguments:\n"
           "  trigger           The verb.\n"
           "  parameter         A rule's id, or any text.\n"
           "\n"
           "Exit status: 0 when the rules started (their runs are not awaited), 3 when no\n"
           "rule has the id, 4 when the rule did not start (disabled, or it won't run), 1 on\n"
           "any other failure.\n";
}

struct Arguments {
    std::optional<std::string> kind;
    std::string payload;
    bool help = false;
    std::vector<std::string> positional;
};

/// An option as the user typed it, in the quotes of the application's sentences.
std::string quoted(const std::string& option) { return "\u201c" + validUtf8(option) + "\u201d"; }

/// Reads the arguments as the application's other options are read: "--name value" or
/// "--name=value", "-h" (short options may be run together), "--" before arguments that start
/// with a dash; the last of a repeated option holds. An error sentence for what is wrong.
std::optional<std::string> parseArguments(int argc, char* argv[], Arguments& arguments) {
    std::vector<std::string> unknown;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            arguments.positional.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument[1] == '-') {
            const std::size_t equals = argument.find('=');
            const std::string name =
                argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (name == "help") {
                if (equals != std::string::npos) {
                    return "Unexpected value after " + quoted("--" + name) + ".";
                }
                arguments.help = true;
            } else if (name == "kind" || name == "payload") {
                std::string value;
                if (equals != std::string::npos) {
                    value = argument.substr(equals + 1);
                } else if (index + 1 < argc) {
                    value = argv[++index];
                } else {
                    return "Missing value after " + quoted("--" + name) + ".";
                }
                if (name == "kind") {
                    arguments.kind = value;
                } else {
                    arguments.payload = value;
                }
            } else {
                unknown.push_back("--" + name);
            }
        } else {
            for (std::size_t k = 1; k < argument.size(); ++k) {
                if (argument[k] == 'h') {
                    arguments.help = true;
                } else {
                    unknown.push_back(std::string("-") + argument[k]);
                }
            }
        }
    }
    if (unknown.size() == 1) {
        return "Unknown option " + quoted(unknown.front()) + ".";
    }
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& name : unknown) {
            names += (names.empty() ? "" : ", ") + quoted(name);
        }
        return "Unknown options: " + names + ".";
    }
    return std::nullopt;
}

/// The functions of libdbus the verb calls. The library is loaded when the verb runs: every
/// other start of the command only executes the application's program, and loading libdbus with
/// the libraries it pulls in (systemd's, gcrypt, the compressors) took some 3 ms of each.
struct BusLibrary {
    decltype(&::dbus_error_init) errorInit = nullptr;
    decltype(&::dbus_error_free) errorFree = nullptr;
    decltype(&::dbus_connection_open_private) connectionOpenPrivate = nullptr;
    decltype(&::dbus_connection_set_exit_on_disconnect) connectionSetExitOnDisconnect = nullptr;
    decltype(&::dbus_connection_close) connectionClose = nullptr;
    decltype(&::dbus_connection_unref) connectionUnref = nullptr;
    decltype(&::dbus_connection_send_with_reply_and_block) connectionSendWithReplyAndBlock = nullptr;
    decltype(&::dbus_message_new_method_call) messageNewMethodCall = nullptr;
    decltype(&::dbus_message_set_auto_start) messageSetAutoStart = nullptr;
    decltype(&::dbus_message_append_args) messageAppendArgs = nullptr;
    decltype(&::dbus_message_unref) messageUnref = nullptr;
    decltype(&::dbus_message_get_args) messageGetArgs = nullptr;
};

/// libdbus's functions; none when the library or one of them is missing.
std::optional<BusLibrary> loadBusLibrary() {
    void* library = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    BusLibrary bus;
    bool complete = true;
    const auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        complete = complete && function != nullptr;
    };
    resolve(bus.errorInit, "dbus_error_init");
    resolve(bus.errorFree, "dbus_error_free");
    resolve(bus.connectionOpenPrivate, "dbus_connection_open_private");
    resolve(bus.connectionSetExitOnDisconnect, "dbus_connection_set_exit_on_disconnect");
    resolve(bus.connectionClose, "dbus_connection_close");
    resolve(bus.connectionUnref, "dbus_connection_unref");
    resolve(bus.connectionSendWithReplyAndBlock, "dbus_connection_send_with_reply_and_block");
    resolve(bus.messageNewMethodCall, "dbus_message_new_method_call");
    resolve(bus.messageSetAutoStart, "dbus_message_set_auto_start");
    resolve(bus.messageAppendArgs, "dbus_message_append_args");
    resolve(bus.messageUnref, "dbus_message_unref");
    resolve(bus.messageGetArgs, "dbus_message_get_args");
    if (!complete) {
        return std::nullopt;
    }
    return bus;
}

using Deadline = std::chrono::steady_clock::time_point;

int remainingMs(Deadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(1, int(left.count()));
}

/// One call on `connection` and its answer within the deadline; null with `error` set otherwise.
DBusMessage* call(const BusLibrary& bus, DBusConnection* connection, DBusMessage* message, Deadline deadline,
                  DBusError& error) {
    DBusMessage* reply =
        bus.connectionSendWithReplyAndBlock(connection, message, remainingMs(deadline), &error);
    bus.messageUnref(message);
    return reply;
}

/// The call reached its receiver, which did not answer within the time-out (or went away before
/// it answered).
bool isNoAnswer(const std::string& errorName) {
    return errorName == DBUS_ERROR_NO_REPLY || errorName == DBUS_ERROR_TIMEOUT ||
           errorName == "org.freedesktop.DBus.Error.TimedOut";
}

using unix_bus::CallResult;

/// The call through libdbus, for a bus address the verb's own client does not speak.
CallResult callThroughLibrary(const char* address, const unix_bus::MethodCall& method, Deadline deadline) {
    CallResult result;
    const std::optional<BusLibrary> library = loadBusLibrary();
    if (!library) {
        result.errorMessage = "The D-Bus library (libdbus-1.so.3) could not be loaded.";
        return result;
    }
    const BusLibrary& bus = *library;
    DBusError error;
    bus.errorInit(&error);
    DBusConnection* connection = bus.connectionOpenPrivate(address, &error);
    if (connection == nullptr) {
        // An address that names no bus at all (an autolaunch without a bus for the display)
        // says why; one whose bus does not take the connection reads as no Mivo.
        if (std::string(address).rfind(kAutolaunchAddress, 0) == 0 && error.message != nullptr) {
            result.errorMessage = std::string("There is no session bus: ") + error.message;
        }
        bus.errorFree(&error);
        return result;
    }
    bus.connectionSetExitOnDisconnect(connection, FALSE);
    const auto closeConnection = [&bus, connection] {
        bus.connectionClose(connection);
        bus.connectionUnref(connection);
    };
    DBusMessage* hello =
        call(bus, connection,
             bus.messageNewMethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"),
             deadline, error);
    if (hello == nullptr) {
        bus.errorFree(&error);
        closeConnection();
        return result;
    }
    bus.messageUnref(hello);

    DBusMessage* message = bus.messageNewMethodCall(method.destination.c_str(), method.path.c_str(),
                                                    method.interface.c_str(), method.member.c_str());
    bus.messageSetAutoStart(message, method.autoStart ? TRUE : FALSE);
    const char* values[] = {method.arguments[0].c_str(), method.arguments[1].c_str(),
                            method.arguments[2].c_str()};
    bus.messageAppendArgs(message, DBUS_TYPE_STRING, &values[0], DBUS_TYPE_STRING, &values[1],
                          DBUS_TYPE_STRING, &values[2], DBUS_TYPE_INVALID);
    DBusMessage* reply = call(bus, connection, message, deadline, error);
    closeConnection();
    if (reply != nullptr) {
        const char* status = nullptr;
        const char* sentence = nullptr;
        DBusError unread;
        bus.errorInit(&unread);
        // A reply without the answer (an older Mivo) reads as started.
        if (bus.messageGetArgs(reply, &unread, DBUS_TYPE_STRING, &status, DBUS_TYPE_STRING, &sentence,
                               DBUS_TYPE_INVALID)) {
            result.replyTexts = {status, sentence};
        }
        bus.errorFree(&unread);
        bus.messageUnref(reply);
        result.end = CallResult::End::replied;
        return result;
    }
    result.end = CallResult::End::error;
    result.errorName = error.name != nullptr ? error.name : "";
    result.errorMessage = error.message != nullptr ? error.message : "";
    bus.errorFree(&error);
    return result;
}

/// The exit code and the line for what Mivo answered became of the command: 0 when its rules
/// started (or wait for Mivo's rules to be armed), else the sentence Mivo gave.
int answered(const std::vector<std::string>& texts) {
    if (texts.size() < 2 || texts[0] == kStartedStatus || texts[0] == kHeldStatus) {
        return 0;
    }
    std::fprintf(stderr, "mivo trigger: %s\n", texts[1].c_str());
    return texts[0] == kNoSuchRuleStatus ? kNoSuchRuleExit : kNotStartedExit;
}

/// Sends the command: 0 once Mivo started it, else the failure on standard error.
int sendTrigger(const std::string& kind, const std::string& parameter, const std::string& payload) {
    const std::string notRunning = "Mivo is not running on the session bus.";
    // Found as the running Mivo finds it.
    const std::string address = sessionBusAddress();
    if (address.empty()) {
        std::string sentence = kNoSessionBus;
        sentence[0] = char(std::toupper(static_cast<unsigned char>(sentence[0])));
        return fail(sentence + ".");
    }
    const unix_bus::MethodCall trigger{kServiceName,
                                       kPathName,
                                       kInterfaceName,
                                       kTriggerMethodName,
                                       {validUtf8(kind), validUtf8(parameter), validUtf8(payload)},
                                       false};
    // The handshake and the bus's greeting are bounded too: a bus that takes the connection
    // and never answers counts as no Mivo.
    const Deadline deadline = std::chrono::steady_clock::now() + kTimeout;
    // A session bus on a unix socket (every desktop's) is called directly; any other address,
    // or a bus that wants another authentication, through libdbus.
    CallResult result;
    result.end = CallResult::End::authenticationRefused;
    if (const auto sockets = unix_bus::socketAddresses(address)) {
        result = unix_bus::call(*sockets, trigger, deadline);
    }
    if (result.end == CallResult::End::authenticationRefused) {
        result = callThroughLibrary(address.c_str(), trigger, deadline);
    }
    if (result.end == CallResult::End::error && isNoAnswer(result.errorName)) {
        result.end = CallResult::End::noAnswer;
    }
    switch (result.end) {
    case CallResult::End::replied:
        return answered(result.replyTexts);
    case CallResult::End::noAnswer:
        return fail("Mivo did not answer within " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kTimeout).count()) +
                    " seconds.");
    case CallResult::End::error:
        if (result.errorName == kRefusedErrorName || result.errorName == kAccessDeniedErrorName) {
            return fail(result.errorMessage);
        }
        // Any other error (no owner of the name, no object): no Mivo that takes calls.
        return fail(notRunning);
    case CallResult::End::notConnected:
    case CallResult::End::authenticationRefused:
        break;
    }
    return fail(result.errorMessage.empty() ? notRunning : result.errorMessage);
}

} // namespace

bool namesTriggerVerb(int argc, char* argv[]) {
    // Read as the verb reads its arguments, so that both agree on where the verb stands; a
    // command line the verb finds wrong is still the verb's when it names the verb.
    Arguments arguments;
    parseArguments(argc, argv, arguments);
    return !arguments.positional.empty() && arguments.positional.front() == "trigger";
}

int runTriggerVerb(int argc, char* argv[]) {
    Arguments arguments;
    if (const std::optional<std::string> problem = parseArguments(argc, argv, arguments)) {
        return fail(*problem);
    }
    if (arguments.help) {
        return printAnswer(helpText(invokedName(argv[0])).c_str(), "mivo trigger");
    }
    // The first positional argument is the verb itself.
    if (arguments.positional.size() > 2) {
        return fail("Give at most one parameter.");
    }
    if (!arguments.kind) {
        return fail(std::string("Give --kind ") + kOfferedKindNames + ".");
    }
    bool offered = false;
    for (const char* kind : kOfferedKinds) {
        offered = offered || *arguments.kind == kind;
    }
    if (!offered) {
        return fail("Unknown kind \u201c" + validUtf8(*arguments.kind) + "\u201d; use " + kOfferedKindNames +
                    ".");
    }
    const std::string parameter = arguments.positional.size() == 2 ? arguments.positional[1] : std::string();
    return sendTrigger(*arguments.kind, parameter, arguments.payload);
}

} // namespace mivo
