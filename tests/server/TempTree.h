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
        // Links stay links: a process's descriptors name device files that need not exist here.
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
// The recorded machines' GPUs are named from an excerpt of pci.ids; NVML is the tests' stand-in.
inline server::Roots rootsOf(const TempTree& tree)
{
    server::Roots roots{(tree.path() / "proc").string(), (tree.path() / "sys").string(),
                        (tree.path() / "home").string(), (tree.path() / "dev").string()};
    roots.pciIds = (std::filesystem::path(BRIMLO_SOURCE_DIR) / "tests/server/fixtures/pci.ids").string();
#ifdef BRIMLO_NVML_STANDIN
    roots.nvmlLibrary = BRIMLO_NVML_STANDIN;
#endif
    return roots;
}

// A recorded machine: root/ holds its /proc and /sys, later/ the counters some seconds on,
// later.gone the paths gone by then (a process that exited). A machine built on another
// names it in base: that one's trees go first.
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
    return {{"vm", 1.0},         {"intel-hybrid", 1.0}, {"amd-desktop", 2.0},
            {"arm-board", 1.0},  {"intel-arc", 1.0},    {"amd-hybrid", 1.0},
            {"nvidia-laptop", 1.0}};
}

inline std::string baseOf(const std::string& machine)
{
    std::ifstream in(fixtureDir(machine) / "base");
    std::string base;
    std::getline(in, base);
    return base;
}

// The machine's root/ tree (and its base's) over the tree.
inline void overlayRoot(const TempTree& tree, const std::string& machine)
{
    if (const std::string base = baseOf(machine); !base.empty()) overlayRoot(tree, base);
    tree.overlay(fixtureDir(machine) / "root");
}

// A process that exits: procfs then refuses to read its files, even to a reader that
// holds them open; a removed file would still read, an emptied one reads as nothing.
inline void exitProcess(const TempTree& tree, const std::string& procPid)
{
    const std::filesystem::path dir = tree.path() / procPid;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && !it->is_symlink()) std::ofstream(it->path(), std::ios::trunc);
    std::filesystem::remove_all(dir);
}

// The machine's later/ tree over the tree, and what is gone by then removed.
inline void overlayLater(const TempTree& tree, const std::string& machine)
{
    if (const std::string base = baseOf(machine); !base.empty()) overlayLater(tree, base);
    if (std::filesystem::exists(fixtureDir(machine) / "later")) tree.overlay(fixtureDir(machine) / "later");
    std::ifstream gone(fixtureDir(machine) / "later.gone");
    for (std::string line; std::getline(gone, line);)
        if (!line.empty()) exitProcess(tree, line);
}

// The machine's name as a test name: letters, digits and underscores.
inline std::string machineTestName(const RecordedMachine& m)
{
    std::string n = m.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}
