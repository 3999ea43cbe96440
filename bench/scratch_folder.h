#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kor::bench {

// The folder that the files of one run live in: $KOR_BENCH_DIR, or the system's temporary
// folder, with a subfolder for this process. The data sets that workloads build once and share
// are kept here too, and go before the folder does, in the reverse order of their making.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of a file named `name` in the folder of the run.
    static std::string PathOf(const std::string& name);

    // Keeps `object` until the run ends and lends it out.
    template <class T>
    static T& Keep(std::unique_ptr<T> object) {
        T& kept = *object;
        Current().mKept.emplace_back(std::move(object));
        return kept;
    }

private:
    static ScratchFolder& Current();

    std::string mPath;
    std::vector<std::shared_ptr<void>> mKept;
};

}  // namespace kor::bench
