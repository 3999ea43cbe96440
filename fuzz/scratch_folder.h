#pragma once

// A folder of the fuzz process's own for the files an input is written to and the databases it
// is loaded into, removed when the process ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kor::fuzz {

class ScratchFolder {
public:
    ScratchFolder() {
        mPath = std::filesystem::temp_directory_path() / ("kor_fuzz_" + std::to_string(::getpid()));
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (mPath / name).string(); }

    // Writes `size` bytes as the whole of file `name`; the path comes back.
    std::string Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const std::string path = *this / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
        return path;
    }

    // Removes what the last input left, keeping the folder.
    void Clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(mPath)) std::filesystem::remove_all(entry.path());
    }

private:
    std::filesystem::path mPath;
};

}  // namespace kor::fuzz
