// Preloaded into a program under test: refuses the Nth request of a given
// size, as an exhausted heap would, and passes every other request on to
// the allocator it stands in front of: the C library's, or a sanitizer's.
//   REFUSE_MALLOC_SIZE  the size of the request to refuse
//   REFUSE_MALLOC_NTH   which request of that size (1 for the first)
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>

namespace {

long setting(const char *name) {
    const char *text = getenv(name);
    return text ? strtol(text, nullptr, 10) : -1;
}

long requests_seen = 0;

}  // namespace

extern "C" void *malloc(size_t size) {
    // Read at every request: the first come before the environment is set.
    if (static_cast<long>(size) == setting("REFUSE_MALLOC_SIZE") && ++requests_seen == setting("REFUSE_MALLOC_NTH"))
        return nullptr;
    static auto *next = reinterpret_cast<void *(*)(size_t)>(dlsym(RTLD_NEXT, "malloc"));
    return next(size);
}
