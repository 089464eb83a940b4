// The math functions webadmin defines in place of the math library's load
// it on their first call and answer as it does.
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>

namespace {

TEST(LazyMath, EachFunctionAnswersAsTheMathLibrary) {
    void* library = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto own = [&](const char* name) { return dlsym(library, name); };
    volatile double x = 2.75, y = 0.5;   // no folding at compile time
    EXPECT_EQ(floor(-x), reinterpret_cast<double (*)(double)>(own("floor"))(-x));
    EXPECT_EQ(floor(-x), -3.0);
    EXPECT_EQ(fmod(x, y), reinterpret_cast<double (*)(double, double)>(own("fmod"))(x, y));
    double whole = 0, whole_there = 0;
    EXPECT_EQ(modf(x, &whole), reinterpret_cast<double (*)(double, double*)>(own("modf"))(x, &whole_there));
    EXPECT_EQ(whole, whole_there);
    EXPECT_EQ(log(x), reinterpret_cast<double (*)(double)>(own("log"))(x));
    EXPECT_EQ(log10(x * 400), reinterpret_cast<double (*)(double)>(own("log10"))(x * 400));
    EXPECT_EQ(pow(x, y * 7), reinterpret_cast<double (*)(double, double)>(own("pow"))(x, y * 7));
    dlclose(library);
}

}  // namespace
