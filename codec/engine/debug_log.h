// The library's diagnostic hook. Front ends and the engine report conditions
// that are not errors of the public interface (a layout refused for a pitch it
// cannot handle, for instance) through it. The library has no log: the hook
// discards its input, and the format attribute keeps the call sites checked so
// that a build which prints them stays correct.
#pragma once

#if defined(__GNUC__)
#define TERVOLIN_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TERVOLIN_PRINTF_FORMAT(fmt, args)
#endif

inline void DebugLog(const char* /*format*/, ...) TERVOLIN_PRINTF_FORMAT(1, 2);
inline void DebugLog(const char* /*format*/, ...) {}
