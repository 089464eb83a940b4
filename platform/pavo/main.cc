#include <cstdio>

int main() {
    std::fprintf(stderr, "pavo: not built yet\n");
    return 1;
}
