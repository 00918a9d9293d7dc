#include "app/program.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return RunArdentis(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
}
