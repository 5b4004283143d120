/*
 * Keeps a copy of the X root window's children in stacking order and updates it from the server's
 * events, so that a window which lies above another only briefly is still noticed. The constructor
 * connects, asks for the changes and reads the first stack. From then on State::Apply replays one
 * event at a time, and WaitForShownAbove tests the stack after each. Events gather on the
 * connection between calls, so a wait also sees what happened before it began. Callers check
 * Connected first, because a failed set-up leaves no root and an empty stack.
 */
#include "operator_panel/launch/tests/stack_watch.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace panel_launch {

namespace {

struct Window {
    xcb_window_t id = XCB_NONE;
    bool mapped = false;
    int width = 0;
    int height = 0;
};

// xcb allocates replies and errors with malloc and leaves them to the caller to free. A null
// pointer is a normal result here and has to be tested before use.
template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

struct StackWatch::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    // The root's children, the bottom one first.
    std::vector<Window> stack;

    std::vector<Window>::iterator Find(xcb_window_t id) {
        return std::find_if(stack.begin(), stack.end(),
                            [id](const Window& window) { return window.id == id; });
    }

    // Removes a window's entry and hands it back, so that a caller can insert it elsewhere with
    // its mapped state and size kept. An unknown id gives a hidden entry of size zero. The erase
    // shifts the entries behind it, so positions in the stack have to be looked up after this
    // call.
    Window Take(xcb_window_t id) {
        const auto found = Find(id);
        if (found == stack.end()) {
            return Window{id};
        }
        const Window window = *found;
        stack.erase(found);
        return window;
    }

    void Apply(const xcb_generic_event_t& event) {
        // The top bit marks an event that a client sent through the server; with it masked off,
        // both kinds reach the same case.
        switch (event.response_type & ~0x80) {
        case XCB_CREATE_NOTIFY: {
            const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (created.parent == root) {
                // X puts a new window on top of its siblings and leaves it unmapped, so it goes to
                // the end and stays hidden until its map event.
                stack.push_back({created.window, false, created.width, created.height});
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            Take(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
            break;
        case XCB_MAP_NOTIFY:
            SetMapped(reinterpret_cast<const xcb_map_notify_event_t&>(event).window, true);
            break;
        case XCB_UNMAP_NOTIFY:
            SetMapped(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window, false);
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto& configured = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            Window window = Take(configured.window);
            window.width = configured.width;
            window.height = configured.height;
            // The sibling named is the one right beneath the window, and none means the window is
            // at the bottom. In the stack A B C, with C now above A, Take leaves A B and C goes in
            // at index 1, giving A C B. A sibling that is not in the stack puts the window on top.
            const auto above =
                configured.above_sibling == XCB_NONE ? stack.begin() : Find(configured.above_sibling);
            stack.insert(above == stack.end() ? stack.end() : above + (configured.above_sibling != XCB_NONE),
                         window);
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto& reparented = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            Window window = Take(reparented.window);
            // A window moved under another parent leaves the stack for good unless it returns to
            // the root, where X places it on top.
            if (reparented.parent == root) {
                stack.push_back(window);
            }
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto& circulated = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
            const Window window = Take(circulated.window);
            stack.insert(circulated.place == XCB_PLACE_ON_TOP ? stack.end() : stack.begin(), window);
            break;
        }
        default:
            break;
        }
    }

    void SetMapped(xcb_window_t id, bool mapped) {
        const auto found = Find(id);
        if (found != stack.end()) {
            found->mapped = mapped;
        }
    }

    // Windows made on one connection share the bits above the server's
    // resource mask.
    bool SameProgram(xcb_window_t a, xcb_window_t b) const {
        // With a mask of 0x1fffff, 0x1400003 and 0x1400010 both reduce to 0x1400000 and belong
        // together, while 0x1600001 reduces to 0x1600000.
        const std::uint32_t mask = xcb_get_setup(connection)->resource_id_mask;
        return (a & ~mask) == (b & ~mask);
    }

    // Only entries behind `below` are searched, as those lie higher. The sibling just identifies
    // the program and does not count itself. When `below` is unknown the answer is false, and this
    // test must come first because base + 1 is invalid at the end.
    bool ShownAbove(xcb_window_t sibling, xcb_window_t below) {
        const auto base = Find(below);
        return base != stack.end() && std::any_of(base + 1, stack.end(), [&](const Window& window) {
                   return window.id != sibling && SameProgram(window.id, sibling) && window.mapped &&
                          (window.width > 1 || window.height > 1);
               });
    }
};

StackWatch::StackWatch() : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    int screenNumber = 0;
    state.connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, and this too must be given to
    // xcb_disconnect, which the destructor does.
    if (xcb_connection_has_error(state.connection) != 0) {
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(state.connection));
    for (int skip = 0; skip < screenNumber && screens.rem > 0; ++skip) {
        xcb_screen_next(&screens);
    }
    state.root = screens.data->root;
    // The changes are asked for before the stack is read, so none falls
    // between the two.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Waits for the server's answer to the request; null means that it was accepted.
    ReplyPtr<xcb_generic_error_t> refused(
        xcb_request_check(state.connection, xcb_change_window_attributes_checked(state.connection, state.root,
                                                                                 XCB_CW_EVENT_MASK, &mask)),
        &std::free);
    ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(state.connection, xcb_query_tree(state.connection, state.root), nullptr),
        &std::free);
    if (refused != nullptr || tree == nullptr) {
        state.root = XCB_NONE;
        return;
    }
    // The server lists the children from the bottom up, which is the order the stack keeps.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int child = 0; child < xcb_query_tree_children_length(tree.get()); ++child) {
        Window window{children[child]};
        ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(state.connection,
                                            xcb_get_window_attributes(state.connection, window.id), nullptr),
            &std::free);
        ReplyPtr<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(state.connection, xcb_get_geometry(state.connection, window.id), nullptr),
            &std::free);
        // A window destroyed since the tree was read gives null replies and enters as hidden and
        // without size, so it cannot count as shown.
        window.mapped = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        window.width = geometry != nullptr ? geometry->width : 0;
        window.height = geometry != nullptr ? geometry->height : 0;
        state.stack.push_back(window);
    }
}

StackWatch::~StackWatch() {
    xcb_disconnect(m_state->connection);
}

bool StackWatch::Connected() const {
    return m_state->root != XCB_NONE;
}

bool StackWatch::WaitForShownAbove(unsigned long sibling, unsigned long below, int seconds) {
    State& state = *m_state;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd readable{xcb_get_file_descriptor(state.connection), POLLIN, 0};
    for (;;) {
        if (state.ShownAbove(static_cast<xcb_window_t>(sibling), static_cast<xcb_window_t>(below))) {
            return true;
        }
        // The events in the order the server sent them: each is judged on
        // the stack as it stood right after it.
        while (xcb_generic_event_t* event = xcb_poll_for_event(state.connection)) {
            state.Apply(*event);
            std::free(event);
            // Returning here leaves later events queued for the next call, which goes on from this
            // stack.
            if (state.ShownAbove(static_cast<xcb_window_t>(sibling), static_cast<xcb_window_t>(below))) {
                return true;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // The time is checked only after the queue is drained, so a call with 0 seconds still
        // judges every event already received.
        if (left.count() <= 0 || xcb_connection_has_error(state.connection) != 0) {
            return false;
        }
        // Sleeps until the connection has data, for at most 100 ms a round: with 250 ms left and
        // nothing arriving, about 100, 100 and 50.
        poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
}

} // namespace panel_launch
