#pragma once

// A fresh flash-store root in a temporary folder for each test, removed after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/host_path.h"
#include "platform/os/tests/build_bin.h"

namespace platform::testing {

class TempRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxctoc-os-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        HostPath::SetRootForTesting(m_root.string());
    }

    void TearDown() override {
        HostPath::SetRootForTesting("");
        std::error_code ignored;
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_root, ignored);
    }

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

    std::filesystem::path m_root;
};

} // namespace platform::testing
