#include "platform/linux/xcb_screen_capture.h"

#include "platform/freed_memory.h"

#include <QColorSpace>
#include <QtConcurrent>
#include <cstdlib>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <variant>
#include <xcb/xcb.h>

namespace mivo {

namespace {

using Result = std::variant<QImage, ScreenCaptureError>;

const QString kDomain = QStringLiteral("X11");

/// Blocking; any thread but the main one.
Result readRoot(QRect area) {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                            &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) {
        return ScreenCaptureError(kDomain, -1, QStringLiteral("The display could not be opened."));
    }
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (area.isEmpty() || !QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels).contains(area)) {
        return ScreenCaptureError(kDomain, XCB_MATCH, QStringLiteral("The area lies outside the desktop."));
    }
    int bitsPerPixel = 0;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            bitsPerPixel = formats.data->bits_per_pixel;
        }
    }
    // Every desktop of our time has 24 or 32 bits of depth in 32-bit pixels.
    if (screen->root_depth < 24 || bitsPerPixel != 32 ||
        setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return ScreenCaptureError(kDomain, -2,
                                  QStringLiteral("The display's pixel format is not supported."));
    }
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection.get(),
                            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                          static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                                          static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0U),
                            &error),
        &std::free);
    if (reply == nullptr) {
        const int code = error != nullptr ? error->error_code : -1;
        std::free(error);
        return ScreenCaptureError(kDomain, code, QStringLiteral("The display refused to give its pixels."));
    }
    const qsizetype bytes = xcb_get_image_data_length(reply.get());
    const qsizetype stride = qsizetype(area.width()) * 4;
    if (bytes < stride * area.height()) {
        return ScreenCaptureError(kDomain, -3, QStringLiteral("The display gave too few pixels."));
    }
    // Little-endian 32-bit pixels are blue, green, red, unused: Qt's RGB32 exactly.
    QImage image(xcb_get_image_data(reply.get()), area.width(), area.height(), stride, QImage::Format_RGB32);
    QImage copy = image.copy();
    copy.setColorSpace(QColorSpace::SRgb);
    return copy;
}

/// The capture, after which the connection's buffers and the server's reply (a screen's worth
/// of pixels each) go back to the system, not into the pool thread's arena.
Result readRootAndReturnMemory(QRect area) {
    Result result = readRoot(area);
    returnFreedMemory();
    return result;
}

} // namespace

QCoro::Task<QImage> XcbScreenCapture::capture(QRect area) {
    const Result result = co_await QtConcurrent::run(&readRootAndReturnMemory, area);
    if (const auto* error = std::get_if<ScreenCaptureError>(&result)) {
        throw *error;
    }
    co_return std::get<QImage>(result);
}

ScreenCaptureCallNames XcbScreenCapture::callNames() const {
    return {QStringLiteral("GetImage"), QStringLiteral("GetMonitors"), QStringLiteral("X11")};
}

} // namespace mivo
