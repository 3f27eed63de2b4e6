// The sampler over a recorded machine whose files the fuzzer rewrites, truncates and
// removes, before discovery and between samples: sensors that vanish, counters that
// turn to junk, files that grow, batteries and network counters that make no sense.
// Every sample must still be a finite JSON document.

#include "server/Sample.h"
#include "server/Sampler.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Machine {
    fs::path root;
    std::vector<fs::path> files;
};

std::vector<Machine>& machines()
{
    static std::vector<Machine> list;
    return list;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Changes files and remembers what they held, so the tree is whole again afterwards.
class Edits {
public:
    explicit Edits(FuzzedDataProvider& in) : in_(in) {}
    ~Edits()
    {
        for (const auto& [path, bytes] : saved_)
            write(path, bytes);
    }

    void apply(const Machine& m)
    {
        const int count = in_.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < count && !m.files.empty(); ++i) {
            const fs::path& path = m.files[in_.ConsumeIntegralInRange<std::size_t>(0, m.files.size() - 1)];
            if (!saved_.count(path))
                saved_[path] = contents(path);
            switch (in_.ConsumeIntegralInRange(0, 3)) {
            case 0: write(path, in_.ConsumeRandomLengthString(4096)); break;
            case 1: write(path, {}); break;
            case 2: fs::remove(path); break;
            default: std::ofstream(path, std::ios::binary | std::ios::app) << in_.ConsumeRandomLengthString(256); break;
            }
        }
    }

private:
    FuzzedDataProvider& in_;
    std::map<fs::path, std::string> saved_;
};

// Outside its strings, a finite document spells no word but true, false and null
// (and the e of an exponent): no nan, no inf.
bool onlyFiniteNumbers(const std::string& json)
{
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if ((c == 'e' || c == 'E') && i > 0 && json[i - 1] >= '0' && json[i - 1] <= '9') {
            continue;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            bool word = false;
            for (const std::string_view w : {"true", "false", "null"}) {
                if (json.compare(i, w.size(), w) == 0) {
                    i += w.size() - 1;
                    word = true;
                    break;
                }
            }
            if (!word)
                return false;
        }
    }
    return !inString;
}

void checkSample(const server::Sample& s)
{
    const std::string json = server::toJson(s);
    if (json.empty() || json.front() != '{' || json.back() != '}' || !onlyFiniteNumbers(json))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A scratch copy of every recorded machine, in memory where there is a tmpfs.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string scratch = (base / "brimlo-fuzz-XXXXXX").string();
    if (!::mkdtemp(scratch.data()))
        std::abort();
    static const struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{scratch};
    for (const auto& entry : fs::directory_iterator(fs::path(BRIMLO_SOURCE_DIR) / "tests/server/fixtures")) {
        if (!fs::is_directory(entry.path() / "root"))
            continue;
        Machine m{fs::path(scratch) / entry.path().filename(), {}};
        fs::copy(entry.path() / "root", m.root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        for (const auto& file : fs::recursive_directory_iterator(m.root))
            if (file.is_regular_file())
                m.files.push_back(file.path());
        machines().push_back(std::move(m));
    }
    return machines().empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const Machine& m = machines()[in.ConsumeIntegralInRange<std::size_t>(0, machines().size() - 1)];
    Edits edits(in);
    edits.apply(m);
    // Rediscovery every "second" of the sampler's clock, so later edits meet it too.
    server::Sampler sampler(server::Roots{(m.root / "proc").string(), (m.root / "sys").string()}, 1.0);
    sampler.prime(0);
    edits.apply(m);
    checkSample(sampler.take(1));
    edits.apply(m);
    checkSample(sampler.take(2.5));
    // The battery's charge and the home volume are read again from 5 s on.
    edits.apply(m);
    checkSample(sampler.take(6));
    return 0;
}
