#pragma once
// Marks a module's host entry point for export: through the .def file on
// Windows, by visibility elsewhere (every other symbol is hidden).

#ifdef _WIN32
#define TERVOLIN_EXPORTED
#else
#define TERVOLIN_EXPORTED __attribute__((visibility("default")))
#endif
