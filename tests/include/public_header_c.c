/* Compiled as C99: the header must stand on its own in a C caller. */
#include <tervolin.h>

#include <stddef.h>

/* Layout as seen from C, reported to the C++ test. */
size_t tervolin_test_c_layout(int which) {
    switch (which) {
        case 0: return sizeof(TervolinFrameType);
        case 1: return sizeof(TervolinFrameTypeEx);
        case 2: return sizeof(TervolinPlane);
        case 3: return sizeof(TervolinPlanes);
        case 4: return offsetof(TervolinFrameTypeEx, interlace);
        case 5: return offsetof(TervolinPlane, size);
        default: return 0;
    }
}

/* A C caller can call through the header's prototypes. */
int tervolin_test_c_any_format(void) { return TervolinFrameTypeAny().format; }
