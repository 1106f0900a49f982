// Test peer: opens one top-level X window per (class, title) pair of its arguments,
// each speaking the delete-window protocol, and prints "closed <title>" for every
// window asked to close (then destroys it). Prints "open" once all are mapped and in the
// window manager's client list; runs until it is ended.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// True when every window is in the window manager's client list.
bool allListed(xcb_connection_t* c, xcb_window_t root, xcb_atom_t clientList, const std::map<xcb_window_t, std::string>& windows)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 65536), nullptr);
    std::size_t listed = 0;
    if (reply && reply->format == 32) {
        const auto* list = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, so a 32-bit list of 12 windows reports 48, and 48 / 4
        // gives 12.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i)
            listed += windows.count(list[i]);
    }
    std::free(reply);
    return listed == windows.size();
}

} // namespace

int main(int argc, char** argv)
{
    // Arguments must be the program name plus one or more class/title pairs, which makes argc an
    // odd number of at least 3.
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: x_window_opener CLASS TITLE [CLASS TITLE ...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x_window_opener: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Property events on the root window wake the loop when the window manager updates its client
    // list.
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &rootEvents);
    std::map<xcb_window_t, std::string> titles;
    for (int i = 1; i + 1 < argc; i += 2) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Each window is placed 20 pixels further along per argument, so windows do not fully
        // overlap. Structure events bring the MapNotify used for counting.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(20 * i), static_cast<int16_t>(20 * i), 160,
                          90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        // WM_CLASS: instance and class, each ending in a zero byte.
        std::string wmClass = std::string("x_window_opener") + '\0' + argv[i] + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        const std::string title = argv[i + 1];
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, static_cast<uint32_t>(title.size()), title.data());
        // The title is set both as UTF-8 "_NET_WM_NAME" and as legacy "WM_NAME", so a reader of
        // either property finds it.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, static_cast<uint32_t>(title.size()),
                            title.data());
        // Listing WM_DELETE_WINDOW means a close request arrives as a client message that can be
        // reported.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        xcb_map_window(c, w);
        titles[w] = title;
    }
    xcb_flush(c);
    std::size_t mapped = 0;
    bool announced = false;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // Clearing the top bit also recognises events delivered by SendEvent, which is how close
        // requests reach the window.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY)
            ++mapped;
        // Being mapped is not enough: the window manager may add windows to its list later. That
        // is why property changes also trigger the check, and "open" is printed once.
        if (!announced && (type == XCB_MAP_NOTIFY || type == XCB_PROPERTY_NOTIFY) && mapped == titles.size()
            && allListed(c, screen->root, clientList, titles)) {
            announced = true;
            std::printf("open\n");
            std::fflush(stdout);
        }
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == protocols && message->data.data32[0] == deleteWindow) {
                const auto it = titles.find(message->window);
                // Only this program's own windows are reported. Erasing each one means a repeated
                // request for the same window prints nothing more.
                if (it != titles.end()) {
                    std::printf("closed %s\n", it->second.c_str());
                    std::fflush(stdout);
                    xcb_destroy_window(c, it->first);
                    titles.erase(it);
                    xcb_flush(c);
                }
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
