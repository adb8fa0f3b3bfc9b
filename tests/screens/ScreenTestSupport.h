#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"

// Base of the screen test suites: SDL and SDL_ttf are started (through a small window) once for a
// suite, as the screens render text.
class SdlTestSuite : public ::testing::Test {
 protected:
    static void SetUpTestSuite() { window() = std::make_unique<Window>(320, 240); }
    static void TearDownTestSuite() { window().reset(); }

 private:
    static std::unique_ptr<Window>& window() {
        static std::unique_ptr<Window> w;
        return w;
    }
};

// A fresh, empty scratch folder named after the running test.
inline std::filesystem::path fresh_test_dir(const std::string& prefix) {
    auto dir = std::filesystem::temp_directory_path() /
               (prefix + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// One key press per UTF-8 character, as the window delivers typing.
inline std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}
