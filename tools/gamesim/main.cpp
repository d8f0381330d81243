// Placeholder front door until the session simulator lands: starts the app on the default
// device store and prints the session count.
#include <cstdio>
#include <string>

int main() {
    std::puts("gamesim: not yet");
    return 0;
}
