// Native builds have no DLL entry point: a load-time constructor stands in
// for it and records an address inside this module as its handle.

#include "platform/com.h"

namespace {

char gModuleAnchor;

__attribute__((constructor)) void onModuleLoad() {
    platform::setModuleHandle(&gModuleAnchor);
}

}  // namespace
