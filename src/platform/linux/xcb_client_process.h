#pragma once

#include <QtGlobal>
#include <optional>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace mivo {

/// Whether the server answers client-id queries (X-Resource 1.2). One round trip: ask once.
bool xcbClientIdsSupported(xcb_connection_t* connection);

/// Asks for the process of the client that made `window`; the answer comes with
/// `xcbClientProcessReply`, so that the questions about many windows go out together.
xcb_res_query_client_ids_cookie_t xcbRequestClientProcess(xcb_connection_t* connection, xcb_window_t window);

/// The process the server names for a client-id question; none for a remote client.
std::optional<qint64> xcbClientProcessReply(xcb_connection_t* connection,
                                            xcb_res_query_client_ids_cookie_t cookie);

} // namespace mivo
