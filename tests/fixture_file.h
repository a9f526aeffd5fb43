// The bytes of a file of tests/fixtures, named relative to it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace rova {

inline std::string read_fixture(const std::string& rel) {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/" + rel, std::ios::binary);
    EXPECT_TRUE(in.good()) << rel;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace rova
