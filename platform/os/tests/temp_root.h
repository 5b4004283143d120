#pragma once

// A fresh flash-store root in a temporary folder for each test, removed after.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"

namespace platform::testing {

class TempRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scope = std::make_unique<ScopedTempRoot>("qxctoc-os");
        ASSERT_TRUE(m_scope->Ok());
        m_root = m_scope->Path();
    }

    void TearDown() override { m_scope.reset(); }

    // A host path below the root.
    std::filesystem::path Host(const std::string& relative) const { return m_root / relative; }

    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(Host(relative));
    }

    void WriteHost(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(Host(relative).parent_path());
        std::ofstream(Host(relative), std::ios::binary) << content;
    }

    std::string ReadHost(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Copies the test helper program into the root as <folder>/<name>; a copy
    // of our own, so that a search by program finds no other test's helpers.
    void InstallHelper(const std::string& folder, const std::string& name) const {
        const std::filesystem::path bin = BuildBin();
        MakeFolder(folder);
        std::filesystem::copy_file(bin / "platform_os_test_helper", Host(folder + "/" + name));
    }

    std::unique_ptr<ScopedTempRoot> m_scope;
    std::filesystem::path m_root;
};

} // namespace platform::testing
