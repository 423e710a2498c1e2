// What stands under a name, for the unit and the end-to-end tests that tell nothing was written
// over a file another program made: the file's bytes, or what else it is.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace labeldesk {

inline std::string WhatStandsAt(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    switch (fs::symlink_status(path, error).type()) {
        case fs::file_type::not_found:
            return "nothing";
        case fs::file_type::fifo:
            return "a pipe";
        case fs::file_type::directory:
            return "a directory";
        case fs::file_type::symlink:
            return "a link to " + fs::read_symlink(path).string();
        default: {
            std::ifstream in(path, std::ios::binary);
            return {std::istreambuf_iterator<char>(in), {}};
        }
    }
}

}  // namespace labeldesk
