#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// What the process keeps resident once start-up is over. Loading the libraries reads
// their symbol tables and relocations, and start-up runs code that polling never runs
// again; those file pages stay counted as ours until the kernel wants them back.
namespace ResidentPages {

struct Span {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::size_t residentBytes = 0;
    bool operator==(const Span&) const = default;
};

// The mappings in /proc/<pid>/smaps text whose resident pages are all unchanged
// copies of their file: not writable, no page copied on write, not locked, and of a
// file that is also mapped executable (a loaded library or program, which stays
// mapped while the process runs, unlike a file some code maps for a while).
std::vector<Span> unchangedFileMappings(std::string_view smaps);

struct Released {
    // Resident bytes of the mappings let go.
    std::size_t fileBytes = 0;
    int mappings = 0;
};

// Lets go of this process's mappings of unchanged file pages: the page cache keeps
// them, and whatever runs next faults its own pages back in, with the same contents.
Released release();

} // namespace ResidentPages
