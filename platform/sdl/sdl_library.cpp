#include "platform/sdl/sdl_library.h"

#include <dlfcn.h>

#include <string_view>

namespace fl::sdl {
namespace {

struct Loaded {
    SdlApi api;
    bool ok = false;
    std::string error;
};

const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        l.ok = load_sdl_library(SDL_LIBRARY, l.api, l.error);
        return l;
    }();
    return once;
}

}  // namespace

bool load_sdl_library(const char* file, SdlApi& api, std::string& error) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror names the file itself first; the message names it once.
        std::string_view why = dlerror();
        const std::string prefix = std::string(file) + ": ";
        if (why.substr(0, prefix.size()) == prefix) why.remove_prefix(prefix.size());
        error = std::string("cannot load ") + file + ": " + std::string(why);
        return false;
    }
    SdlApi found;
    const char* missing = nullptr;
    // dlsym's object pointer is a function's address on every platform dlopen exists on.
#define FL_SDL_LOOKUP(name)                                                                         \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, "SDL_" #name));              \
    if (!found.name && !missing) missing = "SDL_" #name;
    FL_SDL_FUNCTIONS(FL_SDL_LOOKUP)
#undef FL_SDL_LOOKUP
    if (missing) {
        dlclose(handle);
        error = std::string("cannot load ") + file + ": it has no " + missing + " (an older SDL2?)";
        return false;
    }
    api = found;
    return true;
}

bool load_sdl(std::string& error) {
    const Loaded& l = loaded();
    if (!l.ok) error = l.error;
    return l.ok;
}

const SdlApi& api() { return loaded().api; }

}  // namespace fl::sdl
