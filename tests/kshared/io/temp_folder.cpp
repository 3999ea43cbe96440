/*
 * Creates a randomly named folder under the system's temporary directory and deletes it on
 * destruction.
 */
#include "temp_folder.h"

#include <random>

namespace kor::test {

TempFolder::TempFolder() {
    std::random_device random;
    for (;;) {
        mPath = std::filesystem::temp_directory_path() / ("kor-io-" + std::to_string(random()));
        // An existing folder gives false, so a name clash draws another number, while other
        // failures throw.
        if (std::filesystem::create_directory(mPath)) break;
    }
}

TempFolder::~TempFolder() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

}  // namespace kor::test
