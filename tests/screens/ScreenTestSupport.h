#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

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
