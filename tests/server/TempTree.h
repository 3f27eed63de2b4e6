#pragma once

#include <filesystem>
#include <string>

// A scratch copy of a recorded /proc and /sys tree that a test may change.
class TempTree {
public:
    TempTree()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "macmon-tree-XXXXXX").string();
        root_ = ::mkdtemp(templ.data()) ? templ : std::string();
    }
    ~TempTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& path() const { return root_; }
    // Copies a directory's contents over the tree, replacing files of the same name.
    void overlay(const std::filesystem::path& from) const
    {
        std::filesystem::copy(from, root_,
                              std::filesystem::copy_options::recursive
                                  | std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path root_;
};

inline std::filesystem::path fixtureDir(const std::string& machine)
{
    return std::filesystem::path(BRIMLO_SOURCE_DIR) / "tests/server/fixtures" / machine;
}
