/*
 * Asks the X server for three lock indicators by name where XKB is built in, and otherwise returns
 * the all-off default.
 */
#include "platform/key_indicators.h"

#include <QGuiApplication>

#if ZAM_HAVE_XKB
#include <X11/XKBlib.h>
#endif

KeyIndicators QueryKeyIndicators()
{
    KeyIndicators state;
#if ZAM_HAVE_XKB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return state;
    auto lit = [display](const char* name) {
        Bool on = False;
        // True looks up existing atoms only, so a name the server does not know reads as off and
        // is not created.
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None ||
            !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
            return false;
        return on == True;
    };
    state.capsLock = lit("Caps Lock");
    state.numLock = lit("Num Lock");
    state.scrollLock = lit("Scroll Lock");
#endif
    return state;
}
