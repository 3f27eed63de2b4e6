#pragma once

#include "server/readers/Roots.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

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
    // Copies a directory's contents over the tree, replacing files of the same name;
    // links stay links, as sysfs's do.
    void overlay(const std::filesystem::path& from) const
    {
        std::filesystem::copy(from, root_,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::copy_symlinks);
    }

private:
    std::filesystem::path root_;
};

// Writes a file of the tree, and the directories it sits in.
inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

inline std::filesystem::path fixtureDir(const std::string& machine)
{
    return std::filesystem::path(BRIMLO_SOURCE_DIR) / "tests/server/fixtures" / machine;
}

// The tree's /proc, /sys and /dev; its home/ (absent unless a test makes it) as the home folder.
inline server::Roots rootsOf(const TempTree& tree)
{
    return server::Roots{(tree.path() / "proc").string(), (tree.path() / "sys").string(),
                         (tree.path() / "home").string(), (tree.path() / "dev").string()};
}

// A recorded machine: root/ holds its /proc and /sys, later/ the counters some seconds on.
struct RecordedMachine {
    const char* name;
    double seconds; // between the root/ and later/ readings
};

inline void PrintTo(const RecordedMachine& m, std::ostream* os)
{
    *os << m.name;
}

inline std::vector<RecordedMachine> recordedMachines()
{
    return {{"vm", 1.0}, {"intel-hybrid", 1.0}, {"amd-desktop", 2.0}, {"arm-board", 1.0}};
}

// The machine's name as a test name: letters, digits and underscores.
inline std::string machineTestName(const RecordedMachine& m)
{
    std::string n = m.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}
