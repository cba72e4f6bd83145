#include "platform/linux/xcb_client_process.h"

#include "platform/linux/xcb_reply.h"

namespace mivo {

bool xcbClientIdsSupported(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (extension == nullptr || extension->present == 0) {
        return false;
    }
    const XcbReply<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
    return version && (version->server_major > 1 || version->server_minor >= 2);
}

xcb_res_query_client_ids_cookie_t xcbRequestClientProcess(xcb_connection_t* connection, xcb_window_t window) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(connection, 1, &spec);
}

std::optional<qint64> xcbClientProcessReply(xcb_connection_t* connection,
                                            xcb_res_query_client_ids_cookie_t cookie) {
    const XcbReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(connection, cookie, nullptr));
    if (!reply) {
        return std::nullopt;
    }
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            const qint64 process = *xcb_res_client_id_value_value(it.data);
            return process > 0 ? std::optional<qint64>(process) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace mivo
