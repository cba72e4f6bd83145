#pragma once

// The XKB protocol header names a field "explicit", a C++ keyword: it is renamed while the
// header is read (clang would warn about a macro hiding a keyword).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
