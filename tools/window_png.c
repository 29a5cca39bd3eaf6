/* Saves one X window's pixels as a PNG: window_png WINDOW-ID OUT.png */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

static int shift_of(unsigned long mask)
{
    /* Counts the zero bits below the mask: 0xff00 gives 8. The test for an empty mask keeps the
       loop from running forever, and gives 0. */
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

static unsigned char channel(unsigned long pixel, unsigned long mask)
{
    /* Scales a channel of any width to 0..255. With mask 0xf800 max is 31, so a field of 31
       becomes 255 and one of 16 becomes 131. An empty mask gives 0 instead of a division by zero. */
    const unsigned long max = mask >> shift_of(mask);
    return max ? (unsigned char)(((pixel & mask) >> shift_of(mask)) * 255 / max) : 0;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s WINDOW-ID OUT.png\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    /* Base 0 takes the id in decimal or, with 0x in front, in hexadecimal. */
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return 1;

    FILE* out = fopen(argv[2], "wb");
    if (!out)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    /* libpng reports its errors by jumping back here, so this must be set before the calls that
       write. */
    if (setjmp(png_jmpbuf(png))) {
        fclose(out);
        return 1;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, attributes.width, attributes.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    /* One row is reused for the whole picture, at three bytes a pixel: 640 pixels take 1920 bytes. */
    png_bytep row = malloc((size_t)attributes.width * 3);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            /* XGetPixel allows for the image's byte order and depth, so the masks fit its result
               directly. */
            const unsigned long pixel = XGetPixel(image, x, y);
            row[3 * x] = channel(pixel, image->red_mask);
            row[3 * x + 1] = channel(pixel, image->green_mask);
            row[3 * x + 2] = channel(pixel, image->blue_mask);
        }
        png_write_row(png, row);
    }
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    free(row);
    fclose(out);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
