// The binding of the program to a shared library on the first call of one of its functions (the
// stubs and the library's table are written by cmake/LazyLibraryStubs.cmake). The toolkit's
// graphics library and the two dozen it brings along (windowing, OpenGL, D-Bus), and the font
// libraries, take more than half the start of a small conversion to load and bind; a conversion
// that draws no picture and no text of the system's fonts never calls into them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {

// A vtable or type description the program holds a copy of.
struct Copy {
    void* at;
    std::size_t size;
};

// One library, as the written table lays it out.
struct LazyLibrary {
    void** slots;       // the stubs jump through these, in the order of the names
    const Copy* copies; // ended by a null
    const char* soname; // the name the build found the library under
    const char* names;  // the functions' then the copies', each ended by a null
    unsigned slotCount;
    unsigned copyCount;
    int bound;
    int unused;
};

const char* Skip(const char* name, unsigned count)
{
    for (; count; --count)
        name += std::strlen(name) + 1;
    return name;
}

[[noreturn]] void CannotLoad(const LazyLibrary& library, const char* name)
{
    const char* why = ::dlerror();
    std::fprintf(stderr, "Quorvex: cannot load %s from %s: %s\n", name, library.soname,
                 why ? why : "not found");
    std::fflush(stderr);
    std::abort();
}

// Opens the library by the name the build found it under, so that the modules and plug-ins
// which need it themselves use the same one: global, since they are loaded after it. Then fills
// the copies, and only then the slots: a thread that finds a slot filled goes straight on, to a
// library whose data is in place.
void Bind(LazyLibrary& library, const char* wanted)
{
    void* const handle = ::dlopen(library.soname, RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        CannotLoad(library, wanted);
    const char* name = Skip(library.names, library.slotCount);
    for (unsigned i = 0; i < library.copyCount; ++i, name += std::strlen(name) + 1) {
        const void* const data = ::dlsym(handle, name);
        if (!data)
            CannotLoad(library, name);
        std::memcpy(library.copies[i].at, data, library.copies[i].size);
    }
    name = library.names;
    for (unsigned i = 0; i < library.slotCount; ++i, name += std::strlen(name) + 1) {
        void* const function = ::dlsym(handle, name);
        if (!function)
            CannotLoad(library, name);
        __atomic_store_n(&library.slots[i], function, __ATOMIC_RELEASE);
    }
}

} // namespace

// Called by a library's common entry with the number of the slot the call came through; returns
// the library's function. Several threads may make their first call at once: one binds, the
// others wait for it.
extern "C" __attribute__((visibility("hidden"))) void* QxBindLazyLibrary(unsigned slot, LazyLibrary* library)
{
    static std::mutex binding;
    if (!__atomic_load_n(&library->bound, __ATOMIC_ACQUIRE)) {
        const std::lock_guard<std::mutex> lock(binding);
        if (!library->bound) {
            Bind(*library, Skip(library->names, slot));
            __atomic_store_n(&library->bound, 1, __ATOMIC_RELEASE);
        }
    }
    return __atomic_load_n(&library->slots[slot], __ATOMIC_ACQUIRE);
}
