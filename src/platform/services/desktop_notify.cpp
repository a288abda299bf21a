// The freedesktop notification service, reached through libnotify.
#include <cstdlib>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/notifications.h"

#ifdef TE_HAVE_LIBNOTIFY
#include <libnotify/notify.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The browser's Notification API, where the player has allowed it; false otherwise, and the
// caller logs the reminder instead.
// clang-format off
EM_JS(int, te_web_notify, (const char* title, const char* text), {
    if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return 0;
    try {
        new Notification(UTF8ToString(title), {body: UTF8ToString(text)});
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on
#endif

namespace te {

#if defined(__EMSCRIPTEN__)
bool show_desktop_notification(const LocalNotification& n) {
    return te_web_notify(n.title.c_str(), n.text.c_str()) != 0;
}
#elif defined(TE_HAVE_LIBNOTIFY)
namespace {

// Asks the session bus whether anything shows notifications. Without this check a call to a
// bus that has no notification daemon can wait for a start-up that never comes.
bool notification_daemon_running() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return false;  // no autolaunch of a bus from the game
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error) g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    if (error) g_error_free(error);
    g_object_unref(bus);
    return owned;
}

}  // namespace

bool show_desktop_notification(const LocalNotification& n) {
    if (!notification_daemon_running()) return false;
    if (!notify_is_initted() && !notify_init(product_name().c_str())) return false;
    // No large icon: the notification stands on its text. The accent colour, vibration and
    // light have no counterpart on the desktop.
    NotifyNotification* note = notify_notification_new(n.title.c_str(), n.text.c_str(), nullptr);
    if (!note) return false;
    if (n.sound) {
        notify_notification_set_hint(note, "sound-name",
                                     g_variant_new_string("message-new-instant"));
    } else {
        notify_notification_set_hint(note, "suppress-sound", g_variant_new_boolean(TRUE));
    }
    GError* error = nullptr;
    const bool shown = notify_notification_show(note, &error);
    if (error) {
        log_warning(std::string("Desktop notification failed: ") + error->message);
        g_error_free(error);
    }
    g_object_unref(note);
    return shown;
}

#else

bool show_desktop_notification(const LocalNotification&) {
    return false;  // built without libnotify: reminders are logged
}

#endif

}  // namespace te
