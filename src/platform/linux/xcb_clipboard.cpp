#include "platform/linux/xcb_clipboard.h"

#include "platform/linux/xcb_client_process.h"
#include "platform/linux/xcb_event_thread.h"
#include "platform/linux/xcb_reply.h"

#include <QCoreApplication>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <variant>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

Q_LOGGING_CATEGORY(lcClipboard, "mivo.platform.clipboard")

namespace mivo {

/// What this program puts on the clipboard.
struct XcbClipboard::Owned {
    enum class Kind { nothing, text, png };
    Kind kind = Kind::nothing;
    QString text;
    QByteArray png;
};

namespace {

struct ReadRequest {
    ClipboardSelection selection = ClipboardSelection::clipboard;
    std::chrono::milliseconds limit{};
    QPromise<ClipboardText> promise;
};
using Owned = XcbClipboard::Owned;
struct WriteRequest {
    Owned content;
    QPromise<bool> promise;
};
/// The bytes of one target as the owner gives them; "TARGETS" gives the offered target
/// names, one a line. None when the owner offers no such form or does not answer.
struct RawReadRequest {
    QByteArray target;
    QPromise<std::optional<QByteArray>> promise;
};
/// The process whose window owns a selection.
struct OwnerRequest {
    ClipboardSelection selection = ClipboardSelection::clipboard;
    QPromise<std::optional<qint64>> promise;
};
using Request = std::variant<ReadRequest, WriteRequest, RawReadRequest, OwnerRequest>;

template <typename T> void resolve(QPromise<T>& promise, T value) {
    promise.addResult(std::move(value));
    promise.finish();
}

/// The text forms, most wanted first.
enum class TextForm { utf8, utf8Mime, latin1, text, plainMime };

} // namespace

/// Everything that touches the X connection; runs on its worker thread.
class XcbClipboard::Worker final : public XcbEventThread::Handler {
public:
    explicit Worker(XcbClipboard* owner)
        : m_owner(owner) {}

    qint64 changeCount() const { return m_changeCount.load(); }

    void submit(Request request) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(request));
        }
        m_thread.wake();
    }

private:
    enum class ReadStep { idle, targets, text, raw, incremental };

    void started(xcb_connection_t* connection, xcb_window_t root) override {
        m_connection = connection;
        if (connection == nullptr) {
            return;
        }
        m_maxPropertyBytes =
            static_cast<std::size_t>(xcb_get_maximum_request_length(m_connection)) * 4 - 1024;

        const char* names[] = {"CLIPBOARD",
                               "TARGETS",
                               "UTF8_STRING",
                               "text/plain;charset=utf-8",
                               "STRING",
                               "TEXT",
                               "text/plain",
                               "INCR",
                               "ATOM",
                               "MIVO_CLIPBOARD_0",
                               "MIVO_CLIPBOARD_1",
                               "MIVO_CLIPBOARD_2",
                               "MIVO_CLIPBOARD_3",
                               "PRIMARY",
                               "image/png"};
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const char* name : names) {
            cookies.push_back(
                xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
        }
        std::vector<xcb_atom_t> atoms;
        for (auto cookie : cookies) {
            auto* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
            atoms.push_back(reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
            free(reply);
        }
        m_clipboard = atoms[0];
        m_targets = atoms[1];
        m_forms = {atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]};
        m_incr = atoms[7];
        m_atomType = atoms[8];
        m_properties = {atoms[9], atoms[10], atoms[11], atoms[12]};
        m_primary = atoms[13];
        m_png = atoms[14];
        // Larger values go in pieces (INCR); a piece stays well below one request.
        m_chunkBytes = std::min<std::size_t>(m_maxPropertyBytes, 1024 * 1024);

        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);

        const auto* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (xfixes != nullptr && xfixes->present) {
            m_xfixesFirstEvent = xfixes->first_event;
            auto* version = xcb_xfixes_query_version_reply(
                m_connection, xcb_xfixes_query_version(m_connection, 1, 0), nullptr);
            free(version);
            xcb_xfixes_select_selection_input(m_connection, m_window, m_clipboard,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        } else {
            qCWarning(lcClipboard) << "The X server has no XFixes; clipboard changes go unnoticed";
        }
    }

    void turn(bool connected) override {
        if (m_readStep != ReadStep::idle && (!connected || XcbEventThread::Clock::now() >= m_deadline)) {
            if (connected) {
                qCInfo(lcClipboard) << "The clipboard's owner did not answer in time";
            }
            failRead();
        }
        takeRequests(connected);
    }

    std::optional<XcbEventThread::Clock::time_point> deadline() const override {
        if (m_readStep == ReadStep::idle) {
            return std::nullopt;
        }
        return m_deadline;
    }

    void stopping() override {
        if (m_readStep != ReadStep::idle) {
            failRead();
        }
        failQueued();
    }

    void takeRequests(bool connected) {
        for (;;) {
            std::optional<Request> request;
            {
                std::lock_guard lock(m_mutex);
                // Reads go one at a time; a write waits behind a read under way, so that the
                // order of the caller's calls holds.
                if (m_queue.empty() || m_readStep != ReadStep::idle) {
                    return;
                }
                request = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (auto* write = std::get_if<WriteRequest>(&*request)) {
                resolve(write->promise, connected && takeSelection(std::move(write->content)));
            } else if (auto* owner = std::get_if<OwnerRequest>(&*request)) {
                resolve(owner->promise, connected ? ownerProcess(owner->selection) : std::nullopt);
            } else if (auto* raw = std::get_if<RawReadRequest>(&*request)) {
                m_rawRead = std::move(raw->promise);
                m_readSelection = m_clipboard;
                m_readLimit = Clipboard::kReadLimit;
                if (!connected) {
                    finishRawRead(std::nullopt);
                } else if (m_owned) {
                    finishRawRead(ownedRawData(raw->target));
                } else {
                    startRead(ReadStep::raw, internAtom(raw->target));
                }
            } else {
                auto& read = std::get<ReadRequest>(*request);
                m_read = std::move(read.promise);
                const bool primary = read.selection == ClipboardSelection::primary;
                m_readSelection = primary ? m_primary : m_clipboard;
                m_readLimit = read.limit;
                if (!connected) {
                    finishRead({ClipboardText::State::unavailable, {}});
                } else if (!primary && m_owned) {
                    finishRead(m_owned->kind == Owned::Kind::text
                                   ? ClipboardText{ClipboardText::State::text, m_owned->text}
                                   : ClipboardText{ClipboardText::State::empty, {}});
                } else if (primary) {
                    // The selection's text in the one form every toolkit gives.
                    startRead(ReadStep::text, m_forms[static_cast<int>(TextForm::utf8)]);
                } else {
                    startRead(ReadStep::targets, m_targets);
                }
            }
        }
    }

    void failQueued() {
        std::lock_guard lock(m_mutex);
        for (auto& request : m_queue) {
            if (auto* write = std::get_if<WriteRequest>(&request)) {
                resolve(write->promise, false);
            } else if (auto* raw = std::get_if<RawReadRequest>(&request)) {
                resolve(raw->promise, std::optional<QByteArray>());
            } else if (auto* owner = std::get_if<OwnerRequest>(&request)) {
                resolve(owner->promise, std::optional<qint64>());
            } else {
                resolve(std::get<ReadRequest>(request).promise,
                        ClipboardText{ClipboardText::State::unavailable, {}});
            }
        }
        m_queue.clear();
    }

    std::optional<qint64> ownerProcess(ClipboardSelection selection) {
        const xcb_atom_t atom = selection == ClipboardSelection::primary ? m_primary : m_clipboard;
        const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom), nullptr));
        if (!owner || owner->owner == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        if (owner->owner == m_window) {
            return QCoreApplication::applicationPid();
        }
        // The owner is often a window nobody sees (a toolkit's own selection window), so the
        // process comes from the client that made it, not from a window property.
        if (!m_clientIds) {
            m_clientIds = xcbClientIdsSupported(m_connection);
        }
        if (!*m_clientIds) {
            return std::nullopt;
        }
        return xcbClientProcessReply(m_connection, xcbRequestClientProcess(m_connection, owner->owner));
    }

    bool takeSelection(Owned content) {
        m_owned = std::move(content);
        // Transfers under way hand out what was there before; they end with it.
        m_transfers.clear();
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
        auto* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
        const bool owned = owner != nullptr && owner->owner == m_window;
        free(owner);
        if (!owned) {
            m_owned.reset();
            return false;
        }
        ++m_changeCount;
        return true;
    }

    void startRead(ReadStep step, xcb_atom_t target) {
        // A fresh property per read: a late answer to a read that timed out cannot be taken for
        // the next one's.
        m_property = m_properties[m_reads++ % m_properties.size()];
        m_deadline = XcbEventThread::Clock::now() + m_readLimit;
        m_readStep = step;
        m_rawIsTargets = target == m_targets;
        m_chunks.clear();
        convert(target);
    }

    xcb_atom_t internAtom(const QByteArray& name) const {
        auto* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return atom;
    }

    QByteArray atomNames(const QByteArray& atomList) const {
        std::vector<xcb_atom_t> atoms(static_cast<std::size_t>(atomList.size()) / sizeof(xcb_atom_t));
        std::memcpy(atoms.data(), atomList.constData(), atoms.size() * sizeof(xcb_atom_t));
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        for (xcb_atom_t atom : atoms) {
            cookies.push_back(xcb_get_atom_name(m_connection, atom));
        }
        QByteArrayList names;
        for (auto cookie : cookies) {
            if (auto* reply = xcb_get_atom_name_reply(m_connection, cookie, nullptr)) {
                names.append(QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)));
                free(reply);
            }
        }
        return names.join('\n');
    }

    /// The targets offered for what this program owns, TARGETS first.
    std::vector<xcb_atom_t> ownedTargets() const {
        std::vector<xcb_atom_t> targets{m_targets};
        if (m_owned && m_owned->kind == Owned::Kind::text) {
            targets.insert(targets.end(), m_forms.begin(), m_forms.end());
        } else if (m_owned && m_owned->kind == Owned::Kind::png) {
            targets.push_back(m_png);
        }
        return targets;
    }

    std::optional<QByteArray> ownedRawData(const QByteArray& target) const {
        if (target == "TARGETS") {
            QByteArrayList names{"TARGETS"};
            if (m_owned->kind == Owned::Kind::text) {
                names << "UTF8_STRING"
                      << "text/plain;charset=utf-8"
                      << "STRING"
                      << "TEXT"
                      << "text/plain";
            } else if (m_owned->kind == Owned::Kind::png) {
                names << "image/png";
            }
            return names.join('\n');
        }
        if (target == "image/png" && m_owned->kind == Owned::Kind::png) {
            return m_owned->png;
        }
        return std::nullopt;
    }

    void failRead() {
        if (m_readStep == ReadStep::raw || (m_readStep == ReadStep::incremental && m_rawRead)) {
            finishRawRead(std::nullopt);
        } else {
            finishRead({ClipboardText::State::unavailable, {}});
        }
    }

    void finishRawRead(std::optional<QByteArray> result) {
        m_readStep = ReadStep::idle;
        m_chunks.clear();
        if (m_rawRead) {
            resolve(*m_rawRead, std::move(result));
            m_rawRead.reset();
        }
    }

    void convert(xcb_atom_t target) {
        m_target = target;
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_convert_selection(m_connection, m_window, m_readSelection, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    void finishRead(ClipboardText result) {
        m_readStep = ReadStep::idle;
        m_chunks.clear();
        if (m_read) {
            resolve(*m_read, std::move(result));
            m_read.reset();
        }
    }

    void handleEvent(xcb_generic_event_t* event) override {
        const uint8_t type = event->response_type & 0x7f;
        if (m_xfixesFirstEvent != 0 && type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->owner != m_window) {
                m_owned.reset();
                m_transfers.clear();
                ++m_changeCount;
            }
            QMetaObject::invokeMethod(
                m_owner, [owner = m_owner] { emit owner->changed(); }, Qt::QueuedConnection);
            return;
        }
        switch (type) {
        case XCB_SELECTION_NOTIFY:
            onSelectionNotify(reinterpret_cast<xcb_selection_notify_event_t*>(event));
            break;
        case XCB_PROPERTY_NOTIFY:
            onPropertyNotify(reinterpret_cast<xcb_property_notify_event_t*>(event));
            break;
        case XCB_SELECTION_REQUEST:
            answerRequest(reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR:
            m_owned.reset();
            break;
        default:
            break;
        }
    }

    struct Property {
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray data;
    };

    std::optional<Property> takeProperty() {
        // The whole value in one reply (the length counts 32-bit units); reading deletes it, which
        // also tells an incremental sender to go on.
        auto* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff),
            nullptr);
        if (reply == nullptr) {
            return std::nullopt;
        }
        Property property;
        property.type = reply->type;
        property.data = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                   xcb_get_property_value_length(reply));
        free(reply);
        return property;
    }

    void onSelectionNotify(const xcb_selection_notify_event_t* notify) {
        if (m_readStep != ReadStep::targets && m_readStep != ReadStep::text && m_readStep != ReadStep::raw) {
            return;
        }
        if (notify->requestor != m_window || notify->selection != m_readSelection ||
            notify->target != m_target) {
            return;
        }
        if (notify->property != XCB_ATOM_NONE && notify->property != m_property) {
            return;
        }
        if (m_readStep == ReadStep::targets) {
            std::optional<xcb_atom_t> form;
            if (notify->property == XCB_ATOM_NONE) {
                // No owner answers with no property at once; an owner that does not know
                // TARGETS may still give text.
                form = m_forms[static_cast<int>(TextForm::utf8)];
            } else if (auto property = takeProperty(); property && property->type == m_atomType) {
                form = bestForm(property->data);
            }
            if (!form) {
                finishRead({ClipboardText::State::empty, {}});
                return;
            }
            m_readStep = ReadStep::text;
            convert(*form);
            return;
        }
        if (m_readStep == ReadStep::raw) {
            auto property = notify->property == XCB_ATOM_NONE ? std::nullopt : takeProperty();
            if (!property) {
                finishRawRead(std::nullopt);
            } else if (property->type == m_incr) {
                m_readStep = ReadStep::incremental;
                m_deadline = XcbEventThread::Clock::now() + m_readLimit;
            } else if (m_rawIsTargets) {
                finishRawRead(property->type == m_atomType ? atomNames(property->data) : QByteArray());
            } else {
                finishRawRead(std::move(property->data));
            }
            return;
        }
        if (notify->property == XCB_ATOM_NONE) {
            finishRead({ClipboardText::State::empty, {}});
            return;
        }
        auto property = takeProperty();
        if (!property) {
            finishRead({ClipboardText::State::unavailable, {}});
        } else if (property->type == m_incr) {
            // A large text comes in chunks, each announced by a new value of the property.
            m_readStep = ReadStep::incremental;
            m_deadline = XcbEventThread::Clock::now() + m_readLimit;
        } else {
            finishRead({ClipboardText::State::text, decode(property->type, property->data)});
        }
    }

    void onPropertyNotify(const xcb_property_notify_event_t* notify) {
        if (notify->window != m_window) {
            if (notify->state == XCB_PROPERTY_DELETE) {
                continueTransfer(notify->window, notify->atom);
            }
            return;
        }
        if (m_readStep != ReadStep::incremental || notify->window != m_window || notify->atom != m_property ||
            notify->state != XCB_PROPERTY_NEW_VALUE) {
            return;
        }
        auto property = takeProperty();
        if (!property) {
            failRead();
            return;
        }
        if (property->data.isEmpty()) {
            if (m_rawRead) {
                finishRawRead(std::move(m_chunks));
            } else {
                finishRead({ClipboardText::State::text, decode(property->type, m_chunks)});
            }
            return;
        }
        if (m_chunks.size() + property->data.size() > Clipboard::kContentLimit) {
            qCInfo(lcClipboard) << "Clipboard content past" << Clipboard::kContentLimit
                                << "bytes left unread";
            failRead();
            return;
        }
        m_chunks += property->data;
        m_deadline = XcbEventThread::Clock::now() + m_readLimit;
    }

    std::optional<xcb_atom_t> bestForm(const QByteArray& atomList) const {
        std::vector<xcb_atom_t> offered(static_cast<std::size_t>(atomList.size()) / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), atomList.constData(), offered.size() * sizeof(xcb_atom_t));
        for (xcb_atom_t form : m_forms) {
            if (std::find(offered.begin(), offered.end(), form) != offered.end()) {
                return form;
            }
        }
        return std::nullopt;
    }

    QString decode(xcb_atom_t type, const QByteArray& data) const {
        if (type == m_forms[static_cast<int>(TextForm::latin1)]) {
            return QString::fromLatin1(data);
        }
        return QString::fromUtf8(data);
    }

    void answerRequest(const xcb_selection_request_event_t* request) {
        xcb_selection_notify_event_t reply{};
        reply.response_type = XCB_SELECTION_NOTIFY;
        reply.time = request->time;
        reply.requestor = request->requestor;
        reply.selection = request->selection;
        reply.target = request->target;
        reply.property = XCB_ATOM_NONE;
        // Old clients give no property: the target names it then.
        const xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
        if (request->selection == m_clipboard && m_owned && request->owner == m_window) {
            const std::vector<xcb_atom_t> targets = ownedTargets();
            if (request->target == m_targets) {
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    m_atomType, 32, static_cast<uint32_t>(targets.size()), targets.data());
                reply.property = property;
            } else if (std::find(targets.begin(), targets.end(), request->target) != targets.end()) {
                QByteArray data;
                xcb_atom_t type = request->target;
                if (m_owned->kind == Owned::Kind::png) {
                    data = m_owned->png;
                } else if (request->target == m_forms[static_cast<int>(TextForm::latin1)]) {
                    data = m_owned->text.toLatin1();
                } else {
                    data = m_owned->text.toUtf8();
                    type = m_forms[static_cast<int>(TextForm::utf8)];
                }
                hand(request->requestor, property, type, std::move(data));
                reply.property = property;
            }
        }
        xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&reply));
        xcb_flush(m_connection);
    }

    /// Puts `data` on the requestor's property: at once when it fits one request, else in
    /// pieces (ICCCM's INCR), each sent when the requestor deleted the one before.
    void hand(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, QByteArray data) {
        if (static_cast<std::size_t>(data.size()) <= m_maxPropertyBytes) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                static_cast<uint32_t>(data.size()), data.constData());
            return;
        }
        dropStaleTransfers();
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, requestor, XCB_CW_EVENT_MASK, &events);
        const auto size = static_cast<uint32_t>(std::min<qsizetype>(data.size(), UINT32_MAX));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, m_incr, 32, 1, &size);
        m_transfers[{requestor, property}] = Transfer{type, std::move(data), 0, XcbEventThread::Clock::now()};
    }

    void continueTransfer(xcb_window_t requestor, xcb_atom_t property) {
        const auto found = m_transfers.find({requestor, property});
        if (found == m_transfers.end()) {
            return;
        }
        Transfer& transfer = found->second;
        const std::size_t left = static_cast<std::size_t>(transfer.data.size()) - transfer.sent;
        const std::size_t piece = std::min(left, m_chunkBytes);
        // The last piece is the empty one that ends the transfer.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, transfer.type, 8,
                            static_cast<uint32_t>(piece), transfer.data.constData() + transfer.sent);
        xcb_flush(m_connection);
        if (piece == 0) {
            const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(m_connection, requestor, XCB_CW_EVENT_MASK, &none);
            m_transfers.erase(found);
            return;
        }
        transfer.sent += piece;
        transfer.lastStep = XcbEventThread::Clock::now();
    }

    /// A requestor that stopped taking pieces (gone, or given up) holds nothing for long.
    void dropStaleTransfers() {
        const auto now = XcbEventThread::Clock::now();
        for (auto it = m_transfers.begin(); it != m_transfers.end();) {
            it = now - it->second.lastStep > std::chrono::seconds(10) ? m_transfers.erase(it) : std::next(it);
        }
    }

    struct Transfer {
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray data;
        std::size_t sent = 0;
        XcbEventThread::Clock::time_point lastStep;
    };

    XcbClipboard* m_owner;
    std::mutex m_mutex;
    std::deque<Request> m_queue;

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    uint8_t m_xfixesFirstEvent = 0;
    std::size_t m_maxPropertyBytes = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_atomType = XCB_ATOM_NONE;
    std::array<xcb_atom_t, 5> m_forms{};
    std::array<xcb_atom_t, 4> m_properties{};

    xcb_atom_t m_primary = XCB_ATOM_NONE;
    xcb_atom_t m_png = XCB_ATOM_NONE;
    std::size_t m_chunkBytes = 0;

    std::optional<Owned> m_owned;
    std::optional<bool> m_clientIds;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> m_transfers;
    std::atomic<qint64> m_changeCount{0};
    xcb_atom_t m_readSelection = XCB_ATOM_NONE;
    std::chrono::milliseconds m_readLimit = Clipboard::kReadLimit;

    ReadStep m_readStep = ReadStep::idle;
    std::optional<QPromise<ClipboardText>> m_read;
    std::optional<QPromise<std::optional<QByteArray>>> m_rawRead;
    bool m_rawIsTargets = false;
    XcbEventThread::Clock::time_point m_deadline;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    xcb_atom_t m_target = XCB_ATOM_NONE;
    quint64 m_reads = 0;
    QByteArray m_chunks;
    // Last: the thread starts once everything above exists, and stops before any of it goes.
    XcbEventThread m_thread{*this};
};

XcbClipboard::XcbClipboard(QObject* parent)
    : Clipboard(parent)
    , m_worker(std::make_unique<Worker>(this)) {}

XcbClipboard::~XcbClipboard() = default;

QCoro::Task<ClipboardText> XcbClipboard::readText(ClipboardSelection selection,
                                                  std::chrono::milliseconds limit) {
    QPromise<ClipboardText> promise;
    QFuture<ClipboardText> future = promise.future();
    promise.start();
    m_worker->submit(ReadRequest{selection, limit, std::move(promise)});
    co_await future;
    co_return future.resultCount() > 0 ? future.result()
                                       : ClipboardText{ClipboardText::State::unavailable, {}};
}

QCoro::Task<std::optional<qint64>> XcbClipboard::selectionOwnerProcess(ClipboardSelection selection) {
    QPromise<std::optional<qint64>> promise;
    QFuture<std::optional<qint64>> future = promise.future();
    promise.start();
    m_worker->submit(OwnerRequest{selection, std::move(promise)});
    co_await future;
    co_return future.resultCount() > 0 ? future.result() : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> XcbClipboard::readTarget(QByteArray target) {
    QPromise<std::optional<QByteArray>> promise;
    QFuture<std::optional<QByteArray>> future = promise.future();
    promise.start();
    m_worker->submit(RawReadRequest{std::move(target), std::move(promise)});
    co_await future;
    co_return future.resultCount() > 0 ? future.result() : std::nullopt;
}

QCoro::Task<std::optional<ClipboardContents>> XcbClipboard::readContents() {
    auto targetsRead = readTarget("TARGETS");
    const std::optional<QByteArray> targets = co_await targetsRead;
    if (!targets) {
        // An owner that knows no TARGETS may still give text.
        auto textRead = readText();
        const ClipboardText text = co_await textRead;
        if (text.state == ClipboardText::State::unavailable) {
            co_return std::nullopt;
        }
        ClipboardContents contents;
        if (text.state == ClipboardText::State::text) {
            contents.text = text.text;
        }
        co_return contents;
    }
    const QByteArrayList offered = targets->split('\n');
    ClipboardContents contents;
    contents.hasImage = std::any_of(offered.begin(), offered.end(),
                                    [](const QByteArray& name) { return name.startsWith("image/"); });
    const std::array<std::pair<QByteArray, QString>, 3> images{{{"image/tiff", QStringLiteral("tiff")},
                                                                {"image/png", QStringLiteral("png")},
                                                                {"image/jpeg", QStringLiteral("jpeg")}}};
    for (const auto& [type, extension] : images) {
        if (!offered.contains(type)) {
            continue;
        }
        auto imageRead = readTarget(type);
        const std::optional<QByteArray> data = co_await imageRead;
        if (data && !data->isEmpty()) {
            contents.imageData = *data;
            contents.imageExtension = extension;
            break;
        }
    }
    if (offered.contains("text/uri-list")) {
        auto urisRead = readTarget("text/uri-list");
        const std::optional<QByteArray> uris = co_await urisRead;
        for (const QByteArray& line : uris.value_or(QByteArray()).split('\n')) {
            const QByteArray entry = line.trimmed();
            if (!entry.isEmpty() && !entry.startsWith('#')) {
                contents.uris.append(QString::fromUtf8(entry));
            }
        }
    }
    auto textRead = readText();
    const ClipboardText text = co_await textRead;
    if (text.state == ClipboardText::State::text) {
        contents.text = text.text;
    }
    co_return contents;
}

QCoro::Task<bool> XcbClipboard::own(Owned content) {
    QPromise<bool> promise;
    QFuture<bool> future = promise.future();
    promise.start();
    m_worker->submit(WriteRequest{std::move(content), std::move(promise)});
    co_await future;
    co_return future.resultCount() > 0 && future.result();
}

QCoro::Task<bool> XcbClipboard::writeText(QString text) {
    return own(Owned{Owned::Kind::text, std::move(text), {}});
}

QCoro::Task<bool> XcbClipboard::writePNG(QByteArray png) {
    return own(Owned{Owned::Kind::png, {}, std::move(png)});
}

QCoro::Task<qint64> XcbClipboard::clear() {
    auto owning = own(Owned{});
    co_await std::move(owning);
    co_return changeCount();
}

QCoro::Task<std::optional<QByteArray>> XcbClipboard::readPNG() { return readTarget("image/png"); }

qint64 XcbClipboard::changeCount() const { return m_worker->changeCount(); }

ClipboardCallNames XcbClipboard::callNames() const {
    return {QStringLiteral("SetSelectionOwner"), QStringLiteral("PRIMARY ConvertSelection")};
}

} // namespace mivo
