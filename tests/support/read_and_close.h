#pragma once
// The whole of a temporary file a test let a program print into, from its start; closes it.

#include <cstdio>
#include <string>

inline std::string ReadAndClose(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}
