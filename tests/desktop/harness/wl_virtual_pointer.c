/* A pointer for a headless wlroots compositor, which has no input device of
 * its own: the virtual pointer becomes one of the seat.
 *
 * Reads one command a line on standard input and answers each with "ok"
 * once the compositor has taken it:
 *   move X Y     the pointer to X, Y of the output layout (in pixels)
 *   press        the left button down
 *   release      the left button up
 *   quit
 * One pointer serves every command, so that a drag begun with "press"
 * lives until its "release": a drag whose pointer goes away is cancelled.
 *
 * Environment: WAYLAND_DISPLAY, and QUILLMARK_LAYOUT_SIZE as "WIDTHxHEIGHT"
 * (the extent that absolute motion is given in; 1920x1080 by default). */

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

struct globals {
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* manager;
};

static void global_added(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version)
{
    struct globals* found = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !found->seat)
        found->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        found->manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void global_removed(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static uint32_t now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

/* Each command is one frame, and is answered only once the compositor has
 * handled it, so that the caller's next step meets its effect. */
static int run_command(struct wl_display* display, struct zwlr_virtual_pointer_v1* pointer, const char* line,
                       unsigned width, unsigned height)
{
    unsigned x = 0;
    unsigned y = 0;
    if (sscanf(line, "move %u %u", &x, &y) == 2) {
        if (x >= width || y >= height)
            return -1;
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
    } else if (strcmp(line, "press") == 0) {
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    } else if (strcmp(line, "release") == 0) {
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
        return -1;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    return wl_display_roundtrip(display) < 0 ? -2 : 0;
}

int main(void)
{
    unsigned width = 1920;
    unsigned height = 1080;
    const char* size = getenv("QUILLMARK_LAYOUT_SIZE");
    if (size && sscanf(size, "%ux%u", &width, &height) != 2) {
        fprintf(stderr, "QUILLMARK_LAYOUT_SIZE is not WIDTHxHEIGHT: %s\n", size);
        return 2;
    }

    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    struct globals found = {NULL, NULL};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &found);
    wl_display_roundtrip(display);
    if (!found.manager || !found.seat) {
        fprintf(stderr, "the compositor offers no %s\n", found.manager ? "seat" : "zwlr_virtual_pointer_manager_v1");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(found.manager, found.seat);
    wl_display_roundtrip(display);

    int status = 0;
    char line[128];
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (strcmp(line, "quit") == 0)
            break;
        const int result = run_command(display, pointer, line, width, height);
        if (result == -2) {
            fprintf(stderr, "the compositor closed the connection\n");
            status = 1;
            break;
        }
        puts(result == 0 ? "ok" : "error");
    }

    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(found.manager);
    wl_seat_destroy(found.seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
