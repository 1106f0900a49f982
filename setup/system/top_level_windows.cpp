// The top-level windows of the X display: what "Terminate Program" looks through. A
// program of this suite or any other shows its windows there, so the setup program asks
// the X server, not its own toolkit, which windows exist.
#include "setup/system/process_helpers.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tarn::setup {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

class Display {
public:
    Display() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_utf8 = atom("UTF8_STRING");
        m_protocols = atom("WM_PROTOCOLS");
        m_deleteWindow = atom("WM_DELETE_WINDOW");
        m_closeWindow = atom("_NET_CLOSE_WINDOW");
    }
    ~Display()
    {
        // A round trip first: requests still in flight when the connection closes can be
        // lost, and a close request must reach its window.
        if (usable())
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        xcb_disconnect(m_connection);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool usable() const { return !xcb_connection_has_error(m_connection); }

    // Top-level windows, the topmost first: the window manager's client list in stacking
    // order when it keeps one, else its client list, else the root window's children.
    std::vector<xcb_window_t> topLevelWindows()
    {
        for (const char* list : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
            std::vector<xcb_window_t> windows = windowList(m_root, atom(list));
            if (!windows.empty())
                return {windows.rbegin(), windows.rend()};
        }
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        std::vector<xcb_window_t> windows(children, children + xcb_query_tree_children_length(tree.get()));
        return {windows.rbegin(), windows.rend()};
    }

    // The instance and class names of WM_CLASS.
    std::pair<QString, QString> windowClass(xcb_window_t window)
    {
        const QByteArray value = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        const qsizetype end = value.indexOf('\0');
        if (end < 0)
            return {QString::fromLatin1(value), QString()};
        QByteArray second = value.mid(end + 1);
        if (second.endsWith('\0'))
            second.chop(1);
        return {QString::fromLatin1(value.left(end)), QString::fromLatin1(second)};
    }

    QString title(xcb_window_t window)
    {
        const QByteArray utf8 = property(window, atom("_NET_WM_NAME"), m_utf8);
        if (!utf8.isEmpty())
            return QString::fromUtf8(utf8);
        return QString::fromLatin1(property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    }

    // Asks the window to close: through its own delete-window protocol when it speaks
    // it, else through the window manager. Nothing waits for the window to go.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        if (speaksDeleteWindow(window)) {
            event.window = window;
            event.type = m_protocols;
            event.data.data32[0] = m_deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        } else {
            event.window = window;
            event.type = m_closeWindow;
            event.data.data32[0] = XCB_CURRENT_TIME;
            event.data.data32[1] = 2; // a request on behalf of a pager or tool
            xcb_send_event(m_connection, 0, m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        }
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        if (name == XCB_ATOM_NONE)
            return {};
        // Titles and class names are short; a window that claims more is cut at 64 KiB.
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 16384), nullptr));
        if (!reply || reply->type != type || reply->format != 8)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // A property that holds a list of 32-bit values (windows, atoms) of that type.
    std::vector<uint32_t> list32(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t maxValues)
    {
        if (name == XCB_ATOM_NONE)
            return {};
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, maxValues), nullptr));
        if (!reply || reply->type != type || reply->format != 32)
            return {};
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    std::vector<xcb_window_t> windowList(xcb_window_t window, xcb_atom_t name)
    {
        return list32(window, name, XCB_ATOM_WINDOW, 65536);
    }

    bool speaksDeleteWindow(xcb_window_t window)
    {
        if (m_deleteWindow == XCB_ATOM_NONE)
            return false;
        const std::vector<xcb_atom_t> protocols = list32(window, m_protocols, XCB_ATOM_ATOM, 1024);
        return std::find(protocols.begin(), protocols.end(), m_deleteWindow) != protocols.end();
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
    xcb_atom_t m_closeWindow = XCB_ATOM_NONE;
};

// A window matches when its class (either name of WM_CLASS) holds the class part and its
// title holds the title part; an empty part matches every window, case counts.
bool matches(Display& display, xcb_window_t window, const QString& classPart, const QString& titlePart)
{
    if (!classPart.isEmpty()) {
        const auto [instance, className] = display.windowClass(window);
        if (!instance.contains(classPart) && !className.contains(classPart))
            return false;
    }
    return titlePart.isEmpty() || display.title(window).contains(titlePart);
}

} // namespace

int CloseTopLevelWindows(const QString& classPart, const QString& titlePart, int limit)
{
    if (classPart.isEmpty() && titlePart.isEmpty())
        return 0;
    // Without an X display there are no windows to match.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 0;
    Display display;
    if (!display.usable())
        return 0;
    int asked = 0;
    for (xcb_window_t window : display.topLevelWindows()) {
        if (asked == limit)
            break;
        if (!matches(display, window, classPart, titlePart))
            continue;
        ++asked;
        display.askToClose(window);
    }
    return asked;
}

} // namespace tarn::setup
