#include <cstdio>

int main() {
    std::printf("Welcome to Ardentis v1.19.4 for Linux!\n");
    std::fflush(stdout);
    return 1;
}
