#pragma once
// How much of an exhaustive sweep a test runs in this build.
//
// The native build runs every sweep whole: there the sweeps prove values.
// The sanitizer builds look for memory and thread faults, and the 32-bit
// build runs under an emulator; each runs ten to fifty times slower, so
// there a sweep takes fewer sizes or a stride through its cases. A reduced
// sweep still makes every check on each case it reaches.

namespace sweep_scale {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The 32-bit build, whose tests run under qemu.
inline constexpr bool kEmulated = sizeof(void*) == 4;

// Sweeps run in part.
inline constexpr bool kReduced = kSanitized || kEmulated;

}  // namespace sweep_scale
