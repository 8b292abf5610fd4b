// A second handset process for the named-mutex tests: creates the mutex named on its
// command line on the given device, says whether it was first, then obeys stdin
// ("close" closes the handle) until stdin ends.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "handset/device_root.h"

int main(int argc, char** argv) {
    if (argc != 3 || !handset::device::SetRoot(argv[1])) {
        std::cout << "usage" << std::endl;
        return 2;
    }
    std::string name8 = argv[2];
    std::u16string name(name8.begin(), name8.end());
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        std::cout << "failed " << GetLastError() << std::endl;
    } else {
        std::cout << (GetLastError() == ERROR_ALREADY_EXISTS ? "exists" : "created") << std::endl;
    }
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "close") {
            std::cout << (CloseHandle(mutex) ? "closed" : "not closed") << std::endl;
        }
    }
    return 0;
}
