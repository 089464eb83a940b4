// The few functions of the C math library that webadmin's libraries refer
// to (libxml2's XPath numbers, ICU, ClearSilver), none of which a page
// request calls: each loads the math library on its first call and hands
// over to its own function, so a request never loads it at all.
#include <dlfcn.h>

namespace {

void* math_function(const char* name) {
    static void* library = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    return library ? dlsym(library, name) : nullptr;
}

template <typename Fn>
Fn loaded(const char* name) {
    return reinterpret_cast<Fn>(math_function(name));
}

}  // namespace

extern "C" {

double floor(double x) {
    static auto fn = loaded<double (*)(double)>("floor");
    return fn(x);
}

double fmod(double x, double y) {
    static auto fn = loaded<double (*)(double, double)>("fmod");
    return fn(x, y);
}

double modf(double x, double* integral) {
    static auto fn = loaded<double (*)(double, double*)>("modf");
    return fn(x, integral);
}

double log(double x) {
    static auto fn = loaded<double (*)(double)>("log");
    return fn(x);
}

double log10(double x) {
    static auto fn = loaded<double (*)(double)>("log10");
    return fn(x);
}

double pow(double x, double y) {
    static auto fn = loaded<double (*)(double, double)>("pow");
    return fn(x, y);
}

}  // extern "C"
