// The binding of the program to the toolkit's graphics library on the first call of one of its
// functions (the table and the stubs are written by cmake/LazyLibraryStubs.cmake). That library
// and the two dozen it brings along (windowing, OpenGL, fonts, D-Bus) take about half the start of
// a small conversion to load and bind; a conversion that draws no picture never calls into it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {

struct Copy {
    void* at;
    std::size_t size;
};

} // namespace

extern "C" {
// The slots the stubs jump through, in the order of the names.
extern void* qx_lazy_slots[];
extern const unsigned qx_lazy_slot_count;
// The library's vtables and type descriptions the program holds copies of, ending with a null.
extern const Copy qx_lazy_copies[];
extern const unsigned qx_lazy_copy_count;
extern const char qx_lazy_soname[];
// The functions' names then the copies', each ended by a null.
extern const char qx_lazy_names[];
}

namespace {

[[noreturn]] void CannotLoad(const char* name)
{
    const char* why = ::dlerror();
    std::fprintf(stderr, "Quorvex: cannot load %s from %s: %s\n", name, qx_lazy_soname,
                 why ? why : "not found");
    std::fflush(stderr);
    std::abort();
}

// Opens the library by the name the build found it under, so that the window module and the
// platform plug-ins, which need it themselves, use the same one: global, since they are loaded
// after it. Then fills the copies, and only then the slots: a thread that finds a slot filled
// goes straight on, to a library whose data is in place.
void BindAll(const char* wanted)
{
    void* const library = ::dlopen(qx_lazy_soname, RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        CannotLoad(wanted);
    const char* name = qx_lazy_names;
    for (unsigned i = 0; i < qx_lazy_slot_count; ++i)
        name += std::strlen(name) + 1;
    for (unsigned i = 0; i < qx_lazy_copy_count; ++i, name += std::strlen(name) + 1) {
        const void* const data = ::dlsym(library, name);
        if (!data)
            CannotLoad(name);
        std::memcpy(qx_lazy_copies[i].at, data, qx_lazy_copies[i].size);
    }
    name = qx_lazy_names;
    for (unsigned i = 0; i < qx_lazy_slot_count; ++i, name += std::strlen(name) + 1) {
        void* const function = ::dlsym(library, name);
        if (!function)
            CannotLoad(name);
        __atomic_store_n(&qx_lazy_slots[i], function, __ATOMIC_RELEASE);
    }
}

} // namespace

// Called by the stubs' common entry with the number of the slot the call came through; returns
// the library's function. Several threads may make their first call at once: one binds, the
// others wait for it.
extern "C" __attribute__((visibility("hidden"))) void* QxBindLazyLibrary(unsigned slot)
{
    static std::once_flag once;
    std::call_once(once, [slot] {
        const char* name = qx_lazy_names;
        for (unsigned i = 0; i < slot; ++i)
            name += std::strlen(name) + 1;
        BindAll(name);
    });
    return __atomic_load_n(&qx_lazy_slots[slot], __ATOMIC_ACQUIRE);
}
