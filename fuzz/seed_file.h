#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumivex::fuzzing {

// The folder a seed writer fills; it remembers whether every seed was written whole.
class SeedFolder {
  public:
    explicit SeedFolder(std::string path) : path_(std::move(path)) {}

    // Writes one seed file; on failure says why on stderr and goes on with the next.
    void save(const std::string& name, std::span<const std::uint8_t> bytes) {
        const std::string path = path_ + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool whole =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file == nullptr || std::fclose(file) != 0 || !whole) {
            std::perror(path.c_str());
            allSaved_ = false;
        }
    }

    bool allSaved() const { return allSaved_; }

  private:
    std::string path_;
    bool allSaved_ = true;
};

// The entry of a table of forms by its name, so that a seed says which form it starts from.
template <typename Entry, std::size_t N>
const Entry& entryNamed(const Entry (&table)[N], const char* name) {
    for (const Entry& entry : table) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry;
        }
    }
    throw std::logic_error(std::string("no form named ") + name);
}

// Each seed writer's own part: its seeds, into the folder. The one main() (seed_main.cpp) calls
// it with the folder named on the command line.
void writeSeeds(SeedFolder& folder);

}  // namespace lumivex::fuzzing
